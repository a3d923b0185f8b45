#include <sys/resource.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

#include "core/errors.h"
#include "core/plugin_channel.h"
#include "export/export_file.h"

using namespace tambelio;

namespace {

// Starts from the filter for the first day and moves only its end: period(1, 7) runs from 1 March
// to the end of 7 March 2025.
HistoryFilter period(int firstDay, int lastDay) {
    HistoryFilter filter = HistoryFilter::today(LocalDateTime::fromParts(2025, 3, firstDay, 9, 30));
    filter.to = HistoryFilter::dayEnd(LocalDateTime::fromParts(2025, 3, lastDay));
    return filter;
}

// A file that cannot be opened gives an empty array, so a comparison with the expected bytes fails
// instead of the test stopping here.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs the hand-off to its end: the saved path, or the error's text.
struct Outcome {
    QString path;
    QString error;
};

// The error is caught inside a coroutine: QCoro::waitFor never ends on a task that throws.
QCoro::Task<Outcome> outcomeOf(QCoro::Task<QString> task) {
    // Only TambelioError becomes text. An exception of another type would leave this task too and
    // run into the endless wait described above.
    try {
        QString path = co_await std::move(task);
        co_return Outcome{path, {}};
    } catch (const TambelioError& error) {
        co_return Outcome{{}, error.message()};
    }
}

// The MIME type is the same for every call, even for .xlsx names; the tests look at the path, the
// bytes and the error. The wait runs an event loop, so timers and delayed plug-in signals are
// still delivered during it.
Outcome share(const QString& fileName, const QByteArray& bytes, const QString& documents) {
    auto task = shareExport(fileName, bytes, QStringLiteral("application/pdf"), documents);
    return QCoro::waitFor(outcomeOf(std::move(task)));
}

}  // namespace

// Stands in for the host's share plug-in: found by name, called by method name.
class RecordingShare : public QObject {
    Q_OBJECT
public:
    // With now, the signal comes before the call returns true; with later, 50 ms after it. With
    // never, the call returns true and no signal follows; with refuse, it returns false.
    enum class Answer { now, later, never, refuse };

    // As a child of the application the object can be found by its name. Tests create it on the
    // stack: its destructor takes it off the parent's list, so the next test starts without it.
    explicit RecordingShare(Answer answer)
        : QObject(QCoreApplication::instance()), m_answer(answer) {
        setObjectName(QString::fromLatin1(plugins::kShare));
    }

    // Filled before the answer is chosen, so a refused or unanswered call is recorded too.
    QStringList paths;

    // Q_INVOKABLE puts the method into the meta-object; without it a call by name would not find
    // it.
    Q_INVOKABLE bool revealFile(const QString& path) {
        paths << path;
        switch (m_answer) {
            case Answer::now:
                // Emitted while the caller is still inside the call: a listener that connects only
                // after the call returns would miss it.
                emit revealed(path, true);
                break;
            case Answer::later:
                // Passing this as the context cancels the timer's call if the plug-in is destroyed
                // first. The false reports another way of showing the file, and the "shown later"
                // row still expects success.
                QTimer::singleShot(50, this, [this, path] { emit revealed(path, false); });
                break;
            case Answer::never:
                break;
            case Answer::refuse:
                return false;
        }
        return true;
    }

signals:
    void revealed(const QString& path, bool byFileManager);

private:
    Answer m_answer;
};

Q_DECLARE_METATYPE(RecordingShare::Answer)

class TestExportFile : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs the slots in this order. A slot ending in _data fills a table, and the slot of
    // the same name without the ending runs once for each row.
    void fileName_data();
    void fileName();
    void savesInTheTambelioFolderAndShowsIt_data();
    void savesInTheTambelioFolderAndShowsIt();
    void secondExportReplacesTheFileWhole();
    void defaultsToTheUsersDocumentsFolder();
    void withoutPluginTheFileIsOnlySaved();
    void unsavableFolderFails_data();
    void unsavableFolderFails();
    void failedWriteKeepsTheFormerExport();
    void longNameSaves();
    void unshownFileFailsButStays_data();
    void unshownFileFailsButStays();
};

void TestExportFile::fileName_data() {
    QTest::addColumn<QString>("parking");
    QTest::addColumn<HistoryFilter>("filter");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("expected");

    QTest::newRow("accent in the name, a week")
        << QStringLiteral("Gare Routière") << period(1, 7) << QStringLiteral("pdf")
        << QStringLiteral("TAMBELIO_Gare-Routiere_2025-03-01_2025-03-07.pdf");
    // When the first and last day are the same, the date is written once instead of twice.
    QTest::newRow("one day, one date")
        << QStringLiteral("Gare Routière") << period(7, 7) << QStringLiteral("xlsx")
        << QStringLiteral("TAMBELIO_Gare-Routiere_2025-03-07.xlsx");
    QTest::newRow("accents folded")
        << QStringLiteral("Parking du Marché") << period(7, 7) << QStringLiteral("pdf")
        << QStringLiteral("TAMBELIO_Parking-du-Marche_2025-03-07.pdf");
    QTest::newRow("letters and digits kept")
        << QStringLiteral("Parc2B") << period(7, 7) << QStringLiteral("pdf")
        << QStringLiteral("TAMBELIO_Parc2B_2025-03-07.pdf");
    // Each run of other characters becomes one dash: the two leading spaces, the degree sign, " /
    // " and the closing ". ". The underscore in the name is replaced too, so underscores only
    // separate the parts of the file name.
    QTest::newRow("runs become one dash, ends included")
        << QStringLiteral("  Marché n°2 / Nord_Est. ") << period(1, 14) << QStringLiteral("xlsx")
        << QStringLiteral("TAMBELIO_-Marche-n-2-Nord-Est-_2025-03-01_2025-03-14.xlsx");
    // Folding drops the accents but keeps the case: É, È and À give EEA, while Ççô gives Cco.
    QTest::newRow("accented capitals")
        << QStringLiteral("ÉÈÀ Ççô") << period(7, 7) << QStringLiteral("pdf")
        << QStringLiteral("TAMBELIO_EEA-Cco_2025-03-07.pdf");
    // These three letters have no accent to strip that would leave an ASCII letter, so the whole
    // run shrinks to one dash.
    QTest::newRow("only letters without an ASCII base")
        << QStringLiteral("Øæß") << period(7, 7) << QStringLiteral("pdf")
        << QStringLiteral("TAMBELIO_-_2025-03-07.pdf");
    // 9 + 213 + 26 = 248 bytes, room left for the temporary file's suffix.
    QTest::newRow("300 characters, a period")
        << QString(300, u'é') << period(1, 14) << QStringLiteral("pdf")
        << QStringLiteral("TAMBELIO_") + QString(213, u'e') +
               QStringLiteral("_2025-03-01_2025-03-14.pdf");
    // Each emoji takes two UTF-16 units. The four units form one run and give one dash, with no
    // half of a pair left over.
    QTest::newRow("outside the basic plane")
        << QStringLiteral("🚗🚗") << period(7, 7) << QStringLiteral("pdf")
        << QStringLiteral("TAMBELIO_-_2025-03-07.pdf");
    // Nothing to reduce: the same single dash keeps the name's three parts.
    QTest::newRow("empty name") << QString() << period(7, 7) << QStringLiteral("pdf")
                                << QStringLiteral("TAMBELIO_-_2025-03-07.pdf");
    // The first six characters, dots and separators, form one run and give the leading dash; the
    // colon gives the second. No separator is left that could lead to another folder.
    QTest::newRow("path characters")
        << QStringLiteral("../..\\x:y") << period(7, 7) << QStringLiteral("pdf")
        << QStringLiteral("TAMBELIO_-x-y_2025-03-07.pdf");
}

void TestExportFile::fileName() {
    QFETCH(QString, parking);
    QFETCH(HistoryFilter, filter);
    QFETCH(QString, extension);
    QFETCH(QString, expected);

    const QString name = exportFileName(parking, filter, extension);
    QCOMPARE(name, expected);
    // The limit is on UTF-8 bytes, not characters, because file systems count bytes.
    QVERIFY(name.toUtf8().size() <= kMaxFileNameBytes);
}

void TestExportFile::savesInTheTambelioFolderAndShowsIt_data() {
    QTest::addColumn<RecordingShare::Answer>("answer");
    QTest::newRow("shown at once") << RecordingShare::Answer::now;
    QTest::newRow("shown later") << RecordingShare::Answer::later;
}

void TestExportFile::savesInTheTambelioFolderAndShowsIt() {
    QFETCH(RecordingShare::Answer, answer);
    QTemporaryDir tmp;
    RecordingShare plugin(answer);
    // Missing parents are created too.
    const QString documents = tmp.filePath(QStringLiteral("home/Documents"));
    const QByteArray bytes = QByteArray("%PDF-1.4\n") + QByteArray(100'000, 'x');

    const Outcome outcome = share(QStringLiteral("TAMBELIO_P_2025-03-07.pdf"), bytes, documents);

    const QString expected = documents + QStringLiteral("/TAMBELIO/TAMBELIO_P_2025-03-07.pdf");
    QCOMPARE(outcome.error, QString());
    QCOMPARE(outcome.path, expected);
    QCOMPARE(fileBytes(expected), bytes);
    // The list must hold one entry: the plug-in is asked once, with the full path of the saved
    // file.
    QCOMPARE(plugin.paths, QStringList{expected});
}

// A parking named at length still exports, its file name within the file system's limit.
void TestExportFile::longNameSaves() {
    QTemporaryDir tmp;
    RecordingShare plugin(RecordingShare::Answer::now);
    // The tail "_2025-03-01_2025-03-31.xlsx" takes 27 bytes against 26 with .pdf, so this name
    // leaves less room for the parking than the long row of the table above.
    const QString name = exportFileName(QString(300, u'é'), period(1, 31), QStringLiteral("xlsx"));
    const Outcome outcome = share(name, QByteArrayLiteral("PK"), tmp.path());
    QCOMPARE(outcome.error, QString());
    QCOMPARE(fileBytes(outcome.path), QByteArrayLiteral("PK"));
    // The cut must fall in the parking's name and spare the dates and the extension.
    QVERIFY(name.endsWith(QStringLiteral("_2025-03-01_2025-03-31.xlsx")));
}

void TestExportFile::secondExportReplacesTheFileWhole() {
    QTemporaryDir tmp;
    RecordingShare plugin(RecordingShare::Answer::now);
    const QString name = QStringLiteral("TAMBELIO_P_2025-03-07.xlsx");
    // The first file is much longer than the second: writing 5 bytes over 5000 without truncating
    // would leave 4995 old ones behind.
    QCOMPARE(share(name, QByteArray(5000, 'a'), tmp.path()).error, QString());

    const Outcome second = share(name, QByteArrayLiteral("short"), tmp.path());

    QCOMPARE(second.error, QString());
    QCOMPARE(fileBytes(second.path), QByteArrayLiteral("short"));
    // Nothing left beside it.
    QCOMPARE(QDir(tmp.filePath(QStringLiteral("TAMBELIO"))).entryList(QDir::Files | QDir::Hidden),
             QStringList{name});
    // Both saves are shown, and under the same path: the second export gets no new name.
    QCOMPARE(plugin.paths, (QStringList{second.path, second.path}));
}

void TestExportFile::defaultsToTheUsersDocumentsFolder() {
    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    // On Linux, Qt can take the Documents folder from user-dirs.dirs in the configuration
    // directory. Moving that directory too keeps the settings of whoever runs the test out of the
    // result.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral(".config"))));

    const Outcome outcome = share(QStringLiteral("f.pdf"), QByteArrayLiteral("pdf"), QString());

    // The environment is put back before the first comparison, because a failed QCOMPARE returns
    // at once and later tests would inherit the temporary home.
    qputenv("HOME", oldHome);
    // A null array means the variable was not set before, so it is removed rather than left set to
    // an empty value.
    oldConfig.isNull() ? qunsetenv("XDG_CONFIG_HOME") : qputenv("XDG_CONFIG_HOME", oldConfig);
    QCOMPARE(outcome.error, QString());
    QCOMPARE(outcome.path, home.path() + QStringLiteral("/Documents/TAMBELIO/f.pdf"));
    QCOMPARE(fileBytes(outcome.path), QByteArrayLiteral("pdf"));
}

void TestExportFile::withoutPluginTheFileIsOnlySaved() {
    QTemporaryDir tmp;
    // No RecordingShare exists in this test. Finding no plug-in counts as success, not as an
    // error.
    const Outcome outcome = share(QStringLiteral("f.xlsx"), QByteArrayLiteral("PK"), tmp.path());
    QCOMPARE(outcome.error, QString());
    QCOMPARE(fileBytes(tmp.filePath(QStringLiteral("TAMBELIO/f.xlsx"))), QByteArrayLiteral("PK"));
}

void TestExportFile::unsavableFolderFails_data() {
    QTest::addColumn<QString>("documents");
    // %1 stands for the temporary folder, whose path is known only once the test runs.
    QTest::addColumn<QString>("message");

    // The test creates "afile" as a regular file, so no folder can be made below it and the error
    // comes from creating the folder.
    QTest::newRow("documents under a file")
        << QStringLiteral("afile/docs")
        << QStringLiteral(
               "Impossible de créer le dossier %1/afile/docs/TAMBELIO\u00A0: Not a directory");
    QTest::newRow("read-only folder")
        << QStringLiteral("readonly")
        << QStringLiteral(
               "Impossible d'écrire %1/readonly/TAMBELIO/f.pdf\u00A0: Permission denied");
}

void TestExportFile::unsavableFolderFails() {
    QFETCH(QString, documents);
    QFETCH(QString, message);
    QTemporaryDir tmp;
    RecordingShare plugin(RecordingShare::Answer::now);
    // Both obstacles are set up for each row; the row's documents path decides which one is met.
    QFile afile(tmp.filePath(QStringLiteral("afile")));
    QVERIFY(afile.open(QIODevice::WriteOnly));
    afile.close();
    const QString readOnly = tmp.filePath(QStringLiteral("readonly/TAMBELIO"));
    QVERIFY(QDir().mkpath(readOnly));
    // Read and execute without write: the folder can be entered, but no file can be created in it.
    // As TAMBELIO already exists, creating the folder succeeds and the failure comes from the
    // write.
    QVERIFY(QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ExeOwner));
    if (documents == u"readonly" && ::geteuid() == 0) {
        QSKIP("permissions do not stop the superuser");
    }

    const Outcome outcome =
        share(QStringLiteral("f.pdf"), QByteArrayLiteral("x"), tmp.filePath(documents));

    QCOMPARE(outcome.error, message.arg(tmp.path()));
    QVERIFY(!QFile::exists(tmp.filePath(documents + QStringLiteral("/TAMBELIO/f.pdf"))));
    // A file that was not saved must not be handed to the plug-in.
    QVERIFY(plugin.paths.isEmpty());
}

// A full disk, as the superuser sees one too: a file size limit makes the write fail.
void TestExportFile::failedWriteKeepsTheFormerExport() {
    QTemporaryDir tmp;
    const QByteArray former(2000, 'f');
    const Outcome first = share(QStringLiteral("f.pdf"), former, tmp.path());
    QCOMPARE(first.error, QString());

    rlimit saved{};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process when a write passes the limit. Once it is ignored, the
    // write returns an error that the export can report.
    auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // The limit lies between the former 2000 bytes and the new 100,000, so the second write must
    // fail on size. Only the soft limit changes; the hard one is kept, so the old value can be set
    // again.
    small.rlim_cur = 4096;
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const Outcome second = share(QStringLiteral("f.pdf"), QByteArray(100'000, 'n'), tmp.path());
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // Limit and handler are restored before the comparisons, since a failed one returns from the
    // test and would leave both in place for the tests that follow.
    std::signal(SIGXFSZ, oldHandler);

    QCOMPARE(second.error,
             QStringLiteral("Impossible d'écrire %1\u00A0: File too large").arg(first.path));
    QCOMPARE(fileBytes(first.path), former);
    // The listing includes hidden files, so a temporary file left by the failed write would show
    // up here.
    QCOMPARE(QDir(tmp.filePath(QStringLiteral("TAMBELIO"))).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("f.pdf")});
}

void TestExportFile::unshownFileFailsButStays_data() {
    QTest::addColumn<RecordingShare::Answer>("answer");
    QTest::addColumn<QString>("message");

    // The plug-in returns false, so this row fails at once without waiting for a signal.
    QTest::newRow("refused") << RecordingShare::Answer::refuse
                             << QStringLiteral(
                                    "Impossible d'afficher %1 dans l'explorateur de "
                                    "fichiers (le fichier est enregistré)");
    // Waits the whole limit (15 s).
    QTest::newRow("no answer") << RecordingShare::Answer::never
                               << QStringLiteral(
                                      "L'explorateur de fichiers n'a pas répondu pour %1 "
                                      "(le fichier est enregistré)");
}

void TestExportFile::unshownFileFailsButStays() {
    QFETCH(RecordingShare::Answer, answer);
    QFETCH(QString, message);
    QTemporaryDir tmp;
    RecordingShare plugin(answer);

    const Outcome outcome = share(QStringLiteral("f.pdf"), QByteArrayLiteral("%PDF"), tmp.path());

    const QString path = tmp.filePath(QStringLiteral("TAMBELIO/f.pdf"));
    // The error names the saved path and the comparison after it finds the bytes there: a failure
    // to show the file does not undo the save.
    QCOMPARE(outcome.error, message.arg(path));
    QCOMPARE(fileBytes(path), QByteArrayLiteral("%PDF"));
    // One entry: the plug-in is not asked again after a refusal or a missing answer.
    QCOMPARE(plugin.paths, QStringList{path});
}

QTEST_GUILESS_MAIN(TestExportFile)
#include "test_export_file.moc"
