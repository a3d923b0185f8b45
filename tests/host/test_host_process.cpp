// The real TAMBELIO program, copied beside a data folder whose app.so is the probe module
// (or nothing): what it hands the module, what the module sees, and how the process ends.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "probe_record.h"

namespace {

constexpr char kFailure[] = "Failed to create view controller.";
// Runs $0 with $1 $2, two bytes that are not UTF-8, $3 and an empty argument.
constexpr char kShellLine[] = "exec \"$0\" \"$1\" \"$2\" \"$(printf '\\377\\376')\" \"$3\" \"\"";

enum class Module { absent, withoutEntry, probe };

}  // namespace

Q_DECLARE_METATYPE(Module)

class HostProcessTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void failsWithoutAView_data();
    void failsWithoutAView();
    void runsTheModuleAndEndsWhenTheWindowCloses();
    void endsAfterTheFirstPaintWhenAsked();

private:
    // <temp>/tambelio and <temp>/data/app.so, as an installation lays them out.
    bool install(Module module);
    // Runs the installed program with the probe in `mode`; false when it did not finish.
    bool run(QProcess& process, const QString& mode, const QString& program,
             const QStringList& arguments, const QString& quitAfterPaint = QString());

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_program;
    QString m_record;
};

void HostProcessTest::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_program = m_dir->filePath(QStringLiteral("tambelio"));
    m_record = m_dir->filePath(QStringLiteral("record.txt"));
}

bool HostProcessTest::install(Module module) {
    const QString built = qEnvironmentVariable("TAMBELIO_BUILD_DIR") + QStringLiteral("/tambelio");
    if (!QFile::copy(built, m_program) ||
        !QFile::setPermissions(m_program, QFile::permissions(built)) ||
        !QDir(m_dir->path()).mkdir(QStringLiteral("data"))) {
        return false;
    }
    const QString target = m_dir->filePath(QStringLiteral("data/app.so"));
    switch (module) {
        case Module::absent:
            return true;
        case Module::withoutEntry:
            return QFile::copy(probe::moduleWithoutEntryPath(), target);
        case Module::probe:
            return QFile::copy(probe::modulePath(), target);
    }
    return false;
}

bool HostProcessTest::run(QProcess& process, const QString& mode, const QString& program,
                          const QStringList& arguments, const QString& quitAfterPaint) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("TAMBELIO_QUIT_AFTER_PAINT"));
    if (!quitAfterPaint.isEmpty()) {
        env.insert(QStringLiteral("TAMBELIO_QUIT_AFTER_PAINT"), quitAfterPaint);
    }
    // A desktop-sized screen: the window opens at its full size, as on most monitors.
    const QString screens = m_dir->filePath(QStringLiteral("offscreen.json"));
    QFile config(screens);
    if (!config.open(QIODevice::WriteOnly) ||
        config.write(R"({"screens": [{"name": "desk", "x": 0, "y": 0, "width": 1920,
                         "height": 1200, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})") <
            0) {
        return false;
    }
    config.close();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"),
               QStringLiteral("offscreen:configfile=") + screens);
    // The window's place from an earlier run stays out of this one.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir->filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("TAMBELIO_PROBE_MODE"), mode);
    env.insert(QStringLiteral("TAMBELIO_PROBE_OUT"), m_record);
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    return process.waitForFinished(60000);
}

void HostProcessTest::failsWithoutAView_data() {
    QTest::addColumn<Module>("module");
    QTest::addColumn<QString>("mode");
    QTest::newRow("no app.so") << Module::absent << QString();
    QTest::newRow("app.so without entry point") << Module::withoutEntry << QString();
    QTest::newRow("entry point gives no view") << Module::probe << QStringLiteral("null");
}

void HostProcessTest::failsWithoutAView() {
    QFETCH(Module, module);
    QFETCH(QString, mode);
    QVERIFY(install(module));
    QProcess process;

    QVERIFY2(run(process, mode, m_program, {QStringLiteral("--demo")}),
             "the program did not end without a view");

    const QString err = QString::fromLocal8Bit(process.readAllStandardError());
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QVERIFY2(process.exitCode() == 1, qPrintable(err));
    QVERIFY2(err.split(u'\n').contains(QString::fromLatin1(kFailure)), qPrintable(err));
}

void HostProcessTest::runsTheModuleAndEndsWhenTheWindowCloses() {
    QVERIFY(install(Module::probe));
    // Through the shell, so that one argument can be bytes that are not UTF-8.
    const QStringList arguments{
        QStringLiteral("-c"),
        QString::fromLatin1(kShellLine),
        m_program,
        QStringLiteral("--parc=Gare Nord"),
        QStringLiteral("Hôtel-de-Ville 🚗"),
        QStringLiteral("après"),
    };
    const QByteArrayList expected{"--parc=Gare Nord", "Hôtel-de-Ville 🚗", "", "après", ""};
    QProcess process;

    QVERIFY2(run(process, QStringLiteral("record"), QStringLiteral("/bin/sh"), arguments),
             "the program did not end after its window was closed");

    const QString err = QString::fromLocal8Bit(process.readAllStandardError());
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QVERIFY2(process.exitCode() == 0, qPrintable(err));
    QVERIFY2(!err.contains(QString::fromLatin1(kFailure)), qPrintable(err));

    const QMap<QString, QString> record = probe::readRecord(m_record);
    QCOMPARE(record.value(QStringLiteral("argc")), QString::number(expected.size()));
    for (qsizetype i = 0; i < expected.size(); ++i) {
        QCOMPARE(record.value(QStringLiteral("argv.%1").arg(i)), probe::hexOf(expected.at(i)));
    }
    // What the module finds when it is called: a hidden, titled window of the right size,
    // and the plug-ins already there.
    QCOMPARE(record.value(QStringLiteral("visibleAtEntry")), QStringLiteral("no"));
    QCOMPARE(record.value(QStringLiteral("title")), QStringLiteral("TAMBELIO"));
    QCOMPARE(record.value(QStringLiteral("size")), QStringLiteral("560x940"));
    QCOMPARE(record.value(QStringLiteral("pos")), QStringLiteral("60,30"));
    QCOMPARE(record.value(QStringLiteral("icon")), QStringLiteral("set"));
    QCOMPARE(record.value(QStringLiteral("plugins")),
             QStringLiteral("tambelio.plugin.share tambelio.plugin.url_launcher "
                            "tambelio.plugin.thermal_printer"));
    // Once shown: the view covers the window, has the focus and follows a resize.
    QCOMPARE(record.value(QStringLiteral("shown.parent")), QStringLiteral("window"));
    QCOMPARE(record.value(QStringLiteral("shown.client")), QStringLiteral("0,0 560x940"));
    QCOMPARE(record.value(QStringLiteral("shown.view")), QStringLiteral("0,0 560x940"));
    QCOMPARE(record.value(QStringLiteral("focus")), QStringLiteral("view"));
    QCOMPARE(record.value(QStringLiteral("resized.client")), QStringLiteral("0,0 480x800"));
    QCOMPARE(record.value(QStringLiteral("resized.view")), QStringLiteral("0,0 480x800"));
}

// The start-up benchmark's way to time the program: a view that never closes its window, and
// the program still ends once that view is painted, saying so on its standard output.
void HostProcessTest::endsAfterTheFirstPaintWhenAsked() {
    QVERIFY(install(Module::probe));
    QProcess process;

    QVERIFY2(run(process, QStringLiteral("still"), m_program, {}, QStringLiteral("probe-view")),
             "the program did not end after its view was painted");

    const QString err = QString::fromLocal8Bit(process.readAllStandardError());
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QVERIFY2(process.exitCode() == 0, qPrintable(err));
    QCOMPARE(process.readAllStandardOutput(), QByteArray("probe-view\n"));
}

QTEST_GUILESS_MAIN(HostProcessTest)
#include "test_host_process.moc"
