// The window host's pieces, one at a time: arguments, module loading, the window, the
// application object and the three native plug-ins.

#include <sys/stat.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDesktopServices>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QtTest>
#include <cstdio>
#include <stdexcept>

#include "app_module.h"
#include "core/plugin_channel.h"
#include "first_paint_exit.h"
#include "host_application.h"
#include "host_window.h"
#include "native_plugins.h"
#include "probe_record.h"
#include "window_fit.h"

using namespace tambelio;

namespace {

// The name and path at which freedesktop file managers are called. The path is exported once, in
// initTestCase, while the name is claimed and given up again by the rows of
// revealAsksTheFileManager, so in the other tests nobody on the private bus owns it.
constexpr char kFileManagerService[] = "org.freedesktop.FileManager1";
constexpr char kFileManagerPath[] = "/org/freedesktop/FileManager1";

// Stands for the browser or the file manager behind QDesktopServices: nothing really opens.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // QDesktopServices finds this slot through the string "open", so it must remain a slot with
    // that name and a single QUrl parameter. The compiler does not notice a mismatch; it shows
    // only at run time.
    void open(const QUrl& url) { urls << url; }
};

// A file manager on the test's own bus.
class FakeFileManager : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    // Read while a call is being handled, so it has to be set before the plug-in is asked to
    // reveal anything.
    bool fail = false;
    QList<QStringList> shown;
    QStringList startupIds;
public slots:
    // Q_SCRIPTABLE is what puts the slot on the bus, because the object is registered with
    // ExportScriptableSlots. The request is recorded before the failure is decided, so a refused
    // call still shows up in `shown`.
    Q_SCRIPTABLE void ShowItems(const QStringList& uris, const QString& startupId) {
        shown << uris;
        startupIds << startupId;
        if (fail) {
            // Takes the place of the empty reply that Qt would otherwise send when the slot
            // returns. It comes from QDBusContext and works only while a D-Bus call is being
            // handled.
            sendErrorReply(QDBusError::Failed, QStringLiteral("no window to show it in"));
        }
    }
};

// Counts the events it gets and throws on the ones it is told to.
class Thrower : public QObject {
public:
    // Both types lie above QEvent::User, the range Qt leaves to applications, so no event that Qt
    // sends by itself can set off a throw or be counted.
    static constexpr QEvent::Type kThrow = QEvent::Type(QEvent::User + 1);
    static constexpr QEvent::Type kPlain = QEvent::Type(QEvent::User + 2);
    bool throwStd = true;
    int plain = 0;

protected:
    bool event(QEvent* e) override {
        if (e->type() == kThrow) {
            if (throwStd) {
                throw std::runtime_error("base verrouillée");
            }
            // An int does not derive from std::exception, so only a catch-all handler can stop it.
            // This is what produces the "erreur inconnue" message.
            throw 42;
        }
        if (e->type() == kPlain) {
            ++plain;
            return true;
        }
        return QObject::event(e);
    }
};

// With `answers` and `fails` the service name is registered and the call reaches the fake, which
// replies normally or with an error. With `absent` the name has no owner, so the call has nowhere
// to go.
enum class FileManagerState { answers, fails, absent };

// Builds an entry as bluetoothPorts is expected to return it, so whole lists can be compared at
// once. For example, "/tmp/x" and "rfcomm0" give the name "rfcomm0" and the path "/tmp/x/rfcomm0".
QVariantMap port(const QString& dir, const QString& name) {
    return {{QStringLiteral("name"), name}, {QStringLiteral("path"), dir + u'/' + name}};
}

// Child mode: the share plug-in in a process whose session bus cannot be reached.
int revealWithoutBus(int argc, char** argv) {
    HostApplication app(argc, argv);
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    SharePlugin plugin;
    QSignalSpy spy(&plugin, &SharePlugin::revealed);
    // main has already checked that there are exactly three arguments, so argv[2] exists. It is
    // the file the parent test created.
    const bool accepted = plugin.revealFile(QString::fromLocal8Bit(argv[2]));
    // The signal may already have been emitted inside revealFile. Waiting regardless would then
    // sit out the full ten seconds for a second signal.
    if (spy.isEmpty()) {
        spy.wait(10000);
    }
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QString out = QStringLiteral("accepted=%1\n").arg(accepted);
    for (const QList<QVariant>& signal : spy) {
        out += QStringLiteral("revealed=%1|%2\n")
                   .arg(signal.at(0).toString())
                   .arg(signal.at(1).toBool());
    }
    for (const QUrl& url : catcher.urls) {
        out += QStringLiteral("opened=%1\n").arg(url.toString());
    }
    // The parent compares standard output line by line and in this order: accepted, revealed,
    // opened. Anything else printed there would break revealWithoutSessionBusOpensTheFolder.
    std::fputs(out.toUtf8().constData(), stdout);
    return 0;
}

// Writes a line to `out` each time it is painted.
class PaintNote : public QWidget {
public:
    // Both pointers are kept as they are and neither is owned: the text must outlive the widget,
    // which string literals do, and the test closes the stream itself.
    PaintNote(const char* note, std::FILE* out, QWidget* parent)
        : QWidget(parent), m_note(note), m_out(out) {}

protected:
    void paintEvent(QPaintEvent*) override { std::fputs(m_note, m_out); }

private:
    const char* m_note;
    std::FILE* m_out;
};

// Reads the stream from its start and leaves the position at its end, so whatever is written
// afterwards is appended. quitsOnceTheNamedWidgetIsPainted relies on this to read the same stream
// twice and cut off the part it already knows.
QByteArray contentsOf(std::FILE* file) {
    std::fflush(file);
    std::rewind(file);
    QByteArray bytes;
    char buffer[256];
    // fread returns 0 at the end of the file, which ends the loop, and only the n bytes really
    // read are appended. A file of 600 bytes comes in as 256, 256 and 88.
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, file)) {
        bytes.append(buffer, static_cast<qsizetype>(n));
    }
    return bytes;
}

}  // namespace

// Lets the enum travel in a QVariant, which addColumn and QFETCH need. The macro has to stand at
// global scope, hence its place after the closed namespace.
Q_DECLARE_METATYPE(FileManagerState)

class HostUnitsTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs initTestCase before all the tests and cleanupTestCase after them. A slot ending
    // in _data supplies the rows for the test of the same name, which then runs once per row.
    void initTestCase();
    void cleanupTestCase();

    void entryArguments_data();
    void entryArguments();
    void appModulePath_data();
    void appModulePath();
    void appModulePathInTheLibraryFolder();

    void startAppModuleFails_data();
    void startAppModuleFails();
    void startAppModuleHandsOverArguments();

    void windowBeforeItsView();
    void windowFilledAndFocusedByItsView();
    void fitWindow_data();
    void fitWindow();
    void windowFitsItsScreenAndFollowsIt();
    void windowOpensWhereItWasClosed_data();
    void windowOpensWhereItWasClosed();

    void exceptionsFromEventHandlersAreReported_data();
    void exceptionsFromEventHandlersAreReported();

    void bluetoothPortsAreTheRfcommNodesInOrder();
    void bluetoothPortsOfAMissingDirectory();

    void openUrl_data();
    void openUrl();

    void revealRefusesWhatIsNotThere_data();
    void revealRefusesWhatIsNotThere();
    void revealAsksTheFileManager_data();
    void revealAsksTheFileManager();
    void revealWithoutSessionBusOpensTheFolder();

    void pluginsAreRegisteredByName();

    void quitsOnceTheNamedWidgetIsPainted_data();
    void quitsOnceTheNamedWidgetIsPainted();

private:
    // Declared before m_bus and so destroyed after it: the folder holding the daemon's socket and
    // configuration goes only once the process object is gone.
    QTemporaryDir m_busDir;
    QProcess m_bus;
    QString m_busAddress;
    // Shared by the reveal tests, so its records pile up from one row to the next. A test that
    // looks at `shown` has to clear it first.
    FakeFileManager m_fileManager;
};

void HostUnitsTest::initTestCase() {
    QVERIFY(m_busDir.isValid());
    // Windows opened here keep their place in a folder of the test's own.
    qputenv("XDG_CONFIG_HOME", m_busDir.filePath(QStringLiteral("config")).toUtf8());
    // Windows closed here end nothing but themselves.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    // A bus of our own: no service files, so nothing on the machine can be started in place
    // of the fake file manager, and the real session is left alone.
    const QString config = m_busDir.filePath(QStringLiteral("bus.conf"));
    QFile file(config);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // With unix:dir the daemon picks the socket's name inside the folder itself, so the real
    // address is known only once the daemon has printed it.
    file.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus "
                              "Configuration 1.0//EN\"\n"
                              " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                              "<busconfig><type>session</type><listen>unix:dir=%1</listen>"
                              "<auth>EXTERNAL</auth><policy context=\"default\">"
                              "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                              "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>"
                              "</busconfig>\n")
                   .arg(m_busDir.path())
                   .toUtf8());
    // Writes the buffered text out before the daemon is started and reads it.
    file.close();
    // The address goes to descriptor 1, the standard output read below. With --nofork the daemon
    // stays a direct child, so terminate() in cleanupTestCase reaches the daemon itself.
    m_bus.start(QStringLiteral("dbus-daemon"),
                {QStringLiteral("--config-file=") + config, QStringLiteral("--print-address=1"),
                 QStringLiteral("--nofork")});
    QVERIFY2(m_bus.waitForStarted(10000), "dbus-daemon (package dbus) could not be started");
    // Goes on until a whole line is there. If the daemon exits or says nothing for ten seconds,
    // waitForReadyRead returns false, the address stays empty and the check below fails with the
    // daemon's own error text.
    while (!m_bus.canReadLine() && m_bus.waitForReadyRead(10000)) {
    }
    m_busAddress = QString::fromUtf8(m_bus.readLine()).trimmed();
    QVERIFY2(!m_busAddress.isEmpty(), m_bus.readAllStandardError().constData());

    // Nothing in this process has used the session bus yet: the plug-in's first use connects
    // to this one.
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_busAddress.toUtf8());
    // A second, named connection beside sessionBus(), so that the plug-in's requests travel
    // through the daemon as they would to another program. revealAsksTheFileManager picks it up
    // again by the same name.
    QDBusConnection fileManagerSide =
        QDBusConnection::connectToBus(m_busAddress, QStringLiteral("fake-file-manager"));
    QVERIFY(fileManagerSide.isConnected());
    QVERIFY(fileManagerSide.registerObject(QString::fromLatin1(kFileManagerPath), &m_fileManager,
                                           QDBusConnection::ExportScriptableSlots));
    QVERIFY(QDBusConnection::sessionBus().isConnected());
    // Shows that both connections ended up on the same daemon: the session bus must know the
    // unique name that the daemon gave to the other connection.
    QVERIFY(QDBusConnection::sessionBus()
                .interface()
                ->isServiceRegistered(fileManagerSide.baseService())
                .value());
}

// The fake's connection is closed while the daemon is still running. The state check covers a
// daemon that never started or has already ended, and kill() follows if terminate() has no effect
// within ten seconds.
void HostUnitsTest::cleanupTestCase() {
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-file-manager"));
    if (m_bus.state() != QProcess::NotRunning) {
        m_bus.terminate();
        if (!m_bus.waitForFinished(10000)) {
            m_bus.kill();
            m_bus.waitForFinished(10000);
        }
    }
}

void HostUnitsTest::entryArguments_data() {
    QTest::addColumn<QByteArrayList>("argv");
    QTest::addColumn<QByteArrayList>("expected");

    QTest::newRow("program name only")
        << QByteArrayList{"/opt/tambelio/tambelio"} << QByteArrayList{};
    QTest::newRow("ascii") << QByteArrayList{"tambelio", "--demo", "42"}
                           << QByteArrayList{"--demo", "42"};
    QTest::newRow("accents and emoji kept byte for byte")
        << QByteArrayList{"tambelio", "Parc Hôtel-de-Ville", "ça roule 🚗"}
        << QByteArrayList{"Parc Hôtel-de-Ville", "ça roule 🚗"};
    QTest::newRow("empty argument kept")
        << QByteArrayList{"tambelio", "", "x"} << QByteArrayList{"", "x"};
    // The bytes FF and FE never occur in UTF-8. Only the argument that holds them is emptied, and
    // it keeps its slot, so the arguments after it do not shift.
    QTest::newRow("invalid bytes become empty, neighbours kept")
        << QByteArrayList{"tambelio", "avant", "\xff\xfe", "après"}
        << QByteArrayList{"avant", "", "après"};
    // C3 opens a two-byte character whose second byte is missing. The whole argument is dropped,
    // including the readable "caf", rather than being cut short.
    QTest::newRow("truncated sequence")
        << QByteArrayList{"tambelio", "caf\xc3"} << QByteArrayList{""};
    // C0 AF would spell "/" (2F) in two bytes where one is enough, which UTF-8 forbids.
    QTest::newRow("overlong encoding")
        << QByteArrayList{"tambelio", "\xc0\xaf"} << QByteArrayList{""};
    // ED A0 80 would decode to U+D800, half of a UTF-16 surrogate pair and not a character in its
    // own right.
    QTest::newRow("encoded surrogate")
        << QByteArrayList{"tambelio", "\xed\xa0\x80"} << QByteArrayList{""};
}

void HostUnitsTest::entryArguments() {
    QFETCH(QByteArrayList, argv);
    QFETCH(QByteArrayList, expected);
    std::vector<char*> raw;
    for (QByteArray& arg : argv) {
        // Points straight into the fetched byte arrays, so `argv` must stay alive and unchanged
        // until the call below has returned.
        raw.push_back(arg.data());
    }
    // The language guarantees that argv[argc] is null in a real main, so the hand-made array ends
    // the same way. The count passed below leaves it out.
    raw.push_back(nullptr);

    // The namespace has to be written out: inside the class, the test slot of the same name hides
    // the free function. The same goes for appModulePath and fitWindow.
    const std::vector<std::string> got =
        tambelio::entryArguments(static_cast<int>(argv.size()), raw.data());

    QByteArrayList gotBytes;
    for (const std::string& arg : got) {
        gotBytes << QByteArray::fromStdString(arg);
    }
    QCOMPARE(gotBytes, expected);
}

// None of these folders is created by the test, so the rows expect the path beside the program
// even though no module lies there.
void HostUnitsTest::appModulePath_data() {
    QTest::addColumn<QString>("programDirectory");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "/opt/tambelio"
                           << "/opt/tambelio/data/app.so";
    QTest::newRow("trailing slash") << "/opt/tambelio/"
                                    << "/opt/tambelio/data/app.so";
    QTest::newRow("spaces and accents") << "/home/aïcha/Parc central"
                                        << "/home/aïcha/Parc central/data/app.so";
}

void HostUnitsTest::appModulePath() {
    QFETCH(QString, programDirectory);
    QFETCH(QString, expected);
    QCOMPARE(tambelio::appModulePath(programDirectory), expected);
}

// A Linux package: the program in <root>/usr/bin, the module in the library folder, no
// data/app.so; one beside the program still comes first, as in the build tree.
void HostUnitsTest::appModulePathInTheLibraryFolder() {
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString bin = root.filePath(QStringLiteral("usr/bin"));
    // Asked before usr/bin has been created, so the answer has to follow from the path alone. The
    // checks below leave the exact library folder open and look only at the root and the ending.
    const QString installed = tambelio::installedAppModulePath(bin);
    // Under the same root, outside the program's folder.
    QVERIFY2(installed.startsWith(root.path() + u'/') && !installed.startsWith(bin + u'/'),
             qPrintable(installed));
    QVERIFY2(installed.endsWith(QStringLiteral("/tambelio/app.so")), qPrintable(installed));
    QVERIFY(QDir().mkpath(bin));
    QVERIFY(QDir().mkpath(QFileInfo(installed).path()));
    // An empty file is enough, since the module is only looked for here and never loaded.
    QFile module(installed);
    QVERIFY(module.open(QIODevice::WriteOnly));
    module.close();

    QCOMPARE(tambelio::appModulePath(bin), installed);

    // From here on a module lies in both places, and the one beside the program must win.
    QVERIFY(QDir(bin).mkdir(QStringLiteral("data")));
    QFile beside(bin + QStringLiteral("/data/app.so"));
    QVERIFY(beside.open(QIODevice::WriteOnly));
    beside.close();
    QCOMPARE(tambelio::appModulePath(bin), bin + QStringLiteral("/data/app.so"));
}

// Each row stops the start one step later: no file to load, a file without the expected symbol, an
// entry point that returns nothing. `errorMentions` is only a part of the message, which leaves
// the rest of the wording free.
void HostUnitsTest::startAppModuleFails_data() {
    QTest::addColumn<QString>("module");
    QTest::addColumn<QByteArray>("mode");
    QTest::addColumn<QString>("errorMentions");

    QTest::newRow("missing file") << QStringLiteral("/nonexistent/tambelio/data/app.so")
                                  << QByteArray() << QStringLiteral("/nonexistent/tambelio/data");
    QTest::newRow("no entry point") << probe::moduleWithoutEntryPath() << QByteArray()
                                    << QString::fromLatin1(plugins::kAppEntryPoint);
    QTest::newRow("entry point gives no view")
        << probe::modulePath() << QByteArray("null") << QStringLiteral("view");
}

void HostUnitsTest::startAppModuleFails() {
    QFETCH(QString, module);
    QFETCH(QByteArray, mode);
    QFETCH(QString, errorMentions);
    // Set for each row, even when empty, because the environment belongs to the whole process and
    // a mode from an earlier row would otherwise stay in force.
    qputenv("TAMBELIO_PROBE_MODE", mode);
    QWidget window;
    QString error;

    QWidget* view = startAppModule(module, {"--demo"}, &window, error);

    QCOMPARE(view, nullptr);
    QVERIFY2(error.contains(errorMentions), qPrintable(error));
    // findChildren searches the whole tree, so a view left anywhere under the window after a
    // failed start would be found.
    QVERIFY(window.findChildren<QWidget*>().isEmpty());
}

void HostUnitsTest::startAppModuleHandsOverArguments() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString out = dir.filePath(QStringLiteral("record.txt"));
    qputenv("TAMBELIO_PROBE_MODE", "record");
    qputenv("TAMBELIO_PROBE_OUT", QFile::encodeName(out));
    // An option, a text with multi-byte characters and an empty argument. The empty one counts as
    // well and the program name is not part of the list, hence the argc of 3 below.
    const std::vector<std::string> arguments{"--parc", "Hôtel 🚗", ""};
    QWidget window;
    window.setWindowTitle(QStringLiteral("fenêtre"));
    QString error;

    QWidget* view = startAppModule(probe::modulePath(), arguments, &window, error);

    QVERIFY2(view != nullptr, qPrintable(error));
    QCOMPARE(view->parentWidget(), &window);
    const QMap<QString, QString> record = probe::readRecord(out);
    QCOMPARE(record.value(QStringLiteral("argc")), QStringLiteral("3"));
    for (size_t i = 0; i < arguments.size(); ++i) {
        QCOMPARE(record.value(QStringLiteral("argv.%1").arg(i)),
                 probe::hexOf(QByteArray::fromStdString(arguments[i])));
    }
    // The title was set on the window before the call, so finding it in the record shows that the
    // module was given this very window as parent.
    QCOMPARE(record.value(QStringLiteral("title")), QStringLiteral("fenêtre"));
}

void HostUnitsTest::windowBeforeItsView() {
    HostWindow window;
    QCOMPARE(window.windowTitle(), QStringLiteral("TAMBELIO"));
    QCOMPARE(window.size(), QSize(560, 940));
    QCOMPARE(window.pos(), QPoint(60, 30));
    QVERIFY(!window.windowIcon().isNull());
    QVERIFY(!window.isVisible());
    QCOMPARE(window.view(), nullptr);
}

void HostUnitsTest::windowFilledAndFocusedByItsView() {
    HostWindow window;
    auto* view = new QWidget;
    // Starts from a view that refuses focus, so the later check proves that setView changed the
    // policy.
    view->setFocusPolicy(Qt::NoFocus);

    window.setView(view);

    QCOMPARE(window.view(), view);
    QCOMPARE(view->parentWidget(), &window);
    // Laid out before it is shown, so the first frame already has the view in place.
    QCOMPARE(view->geometry(), QRect(QPoint(0, 0), QSize(560, 940)));
    QVERIFY(view->focusPolicy() != Qt::NoFocus);

    window.show();
    // A widget counts as the application's focus widget only while its window is active, so the
    // focus check has to wait for this.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), view, 5000);
    QCOMPARE(view->geometry(), window.rect());

    window.resize(400, 700);
    // Retried because the new size reaches the view through events, not necessarily before
    // resize() returns.
    QTRY_COMPARE_WITH_TIMEOUT(view->geometry(), QRect(0, 0, 400, 700), 5000);

    // Focus that lands on the window goes on to the view.
    view->clearFocus();
    window.setFocus();
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), view, 5000);
}

void HostUnitsTest::fitWindow_data() {
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("fitted");
    // 560 × 940 wanted at 60, 30.
    QTest::newRow("1920 × 1080 at 100 %") << QRect(0, 0, 1920, 1040) << QRect(60, 30, 560, 940);
    // The smallest area that needs no change: 60 + 560 = 620 across and 30 + 940 = 970 down.
    QTest::newRow("exactly enough") << QRect(0, 0, 620, 970) << QRect(60, 30, 560, 940);
    QTest::newRow("taskbar on the left") << QRect(100, 0, 1820, 1040) << QRect(100, 30, 560, 940);
    // 680 is less than the 940 wanted, so the height is cut to 680 and the window starts at the
    // top edge. The width still fits at 60.
    QTest::newRow("1920 × 1080 at 150 %") << QRect(0, 0, 1280, 680) << QRect(60, 0, 560, 680);
    // 950 is enough for the height but not for the offset of 30. The window moves up to 950 - 940
    // = 10 and keeps its size: moving comes before shrinking.
    QTest::newRow("tall enough once moved up") << QRect(0, 0, 1280, 950) << QRect(60, 10, 560, 940);
    QTest::newRow("1280 × 720 at 150 %") << QRect(0, 0, 853, 480) << QRect(60, 0, 560, 480);
    QTest::newRow("1280 × 720 at 200 %") << QRect(0, 0, 640, 360) << QRect(60, 0, 560, 360);
    QTest::newRow("narrow and short") << QRect(0, 0, 500, 400) << QRect(0, 0, 500, 400);
    QTest::newRow("second screen on the right")
        << QRect(1920, 0, 1280, 1024) << QRect(1920, 30, 560, 940);
    // The area ends at -1080 + 1040 = -40, so the lowest top edge that still fits is -40 - 940 =
    // -980.
    QTest::newRow("second screen above")
        << QRect(0, -1080, 1920, 1040) << QRect(60, -980, 560, 940);
}

void HostUnitsTest::fitWindow() {
    QFETCH(QRect, available);
    QFETCH(QRect, fitted);
    QCOMPARE(tambelio::fitWindow(available, QSize(560, 940), QPoint(60, 30)), fitted);
    QVERIFY(available.contains(fitted));
}

void HostUnitsTest::windowFitsItsScreenAndFollowsIt() {
    HostWindow window;
    window.setView(new QWidget);
    QScreen* screen = window.screen();
    QVERIFY(screen != nullptr);
    const QRect available = screen->availableGeometry();
    // The offscreen screen (800 × 600) is shorter than the window: it takes the full height.
    QVERIFY(available.height() < HostWindow::kClientSize.height());

    window.fitToScreen();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The screen has to hold the whole frame, so the size aimed for is the client size plus what
    // the platform adds around it. Both are measured afresh at each try, since the frame may
    // appear only some time after show().
    const auto fitted = [&] {
        const QRect frame = window.frameGeometry();
        const QSize margins = frame.size() - window.size();
        return frame == tambelio::fitWindow(available, HostWindow::kClientSize + margins,
                                            HostWindow::kOrigin);
    };
    QTRY_VERIFY_WITH_TIMEOUT(fitted(), 5000);
    QCOMPARE(window.frameGeometry().height(), available.height());
    QCOMPARE(window.width(), HostWindow::kClientSize.width());
    QCOMPARE(window.view()->geometry(), window.rect());

    // Moved and stretched off its screen by the user, the window comes back inside, where it
    // was put and as large as the screen allows, once the screen reports a change.
    window.setGeometry(QRect(available.topLeft() + QPoint(200, 200), QSize(900, 1200)));
    QTRY_COMPARE_WITH_TIMEOUT(window.size(), QSize(900, 1200), 5000);
    // Taken before the signal is emitted, because the signal makes the window move and the
    // expected place is worked out from where it was.
    const QRect moved = window.frameGeometry();
    const QSize margins = moved.size() - window.size();
    // Emitted by hand, with the area unchanged: what is tested is the window's reaction to the
    // report. On an 800 × 600 screen the 900 × 1200 window is cut to the full area, which also
    // pulls it back to the top left corner.
    emit screen->availableGeometryChanged(available);
    QTRY_COMPARE_WITH_TIMEOUT(
        window.frameGeometry(),
        tambelio::fitWindow(available, QSize(900, 1200) + margins, moved.topLeft()), 5000);
    QVERIFY(available.contains(window.frameGeometry()));
}

void HostUnitsTest::windowOpensWhereItWasClosed_data() {
    QTest::addColumn<bool>("maximised");
    QTest::newRow("normal") << false;
    QTest::newRow("maximised") << true;
}

// Closed, the window keeps its place, its size and its maximised state for the next start,
// still inside the screen it opens on.
void HostUnitsTest::windowOpensWhereItWasClosed() {
    QFETCH(bool, maximised);
    QTemporaryDir dir;
    const QString state = dir.filePath(QStringLiteral("fenetre.ini"));
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // Chosen to fit on the 800 × 600 screen (40 + 700 = 740, 20 + 500 = 520), so that fitting to
    // the screen has no need to alter it when the window is opened again.
    const QRect chosen(available.topLeft() + QPoint(40, 20), QSize(700, 500));
    {
        HostWindow window(state);
        window.setView(new QWidget);
        window.fitToScreen();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.setGeometry(chosen);
        QTRY_COMPARE_WITH_TIMEOUT(window.geometry(), chosen, 5000);
        if (maximised) {
            window.showMaximized();
            QTRY_VERIFY_WITH_TIMEOUT(window.isMaximized(), 5000);
        }
        // The state file is looked for after this close. The block then destroys the first window
        // before the second one is built from the same file.
        QVERIFY(window.close());
    }
    QVERIFY(QFile::exists(state));

    HostWindow again(state);
    again.setView(new QWidget);
    again.fitToScreen();
    again.show();
    QVERIFY(QTest::qWaitForWindowExposed(&again));
    QCOMPARE(again.isMaximized(), maximised);
    // A maximised window takes its size from the screen, so place and size are compared only for a
    // normal one. The tolerance adds up both directions: 2 across and 2 down pass, 3 and 2 do not.
    if (!maximised) {
        QTRY_COMPARE_WITH_TIMEOUT(again.size(), chosen.size(), 5000);
        // Where it was, give or take the frame the platform draws around it.
        QVERIFY2((again.geometry().topLeft() - chosen.topLeft()).manhattanLength() <= 4,
                 qPrintable(QStringLiteral("%1,%2").arg(again.x()).arg(again.y())));
    }
    QVERIFY(available.contains(again.frameGeometry()));

    // A first start, without the file: the window as the program opens it.
    HostWindow first(dir.filePath(QStringLiteral("absent.ini")));
    first.setView(new QWidget);
    first.fitToScreen();
    // Only the width is checked, because this screen is too short for the full height.
    QCOMPARE(first.width(), HostWindow::kClientSize.width());
}

void HostUnitsTest::exceptionsFromEventHandlersAreReported_data() {
    QTest::addColumn<bool>("throwStd");
    QTest::addColumn<bool>("posted");
    QTest::addColumn<QString>("message");
    // The text holds a no-break space before the colon. ignoreMessage compares the whole message,
    // so an ordinary space here would no longer match.
    const QString fromStd = QStringLiteral("TAMBELIO erreur\u00A0: base verrouillée");
    const QString unknown = QStringLiteral("TAMBELIO erreur\u00A0: erreur inconnue");
    QTest::newRow("std::exception, sent") << true << false << fromStd;
    QTest::newRow("std::exception, posted") << true << true << fromStd;
    QTest::newRow("anything else, sent") << false << false << unknown;
    QTest::newRow("anything else, posted") << false << true << unknown;
}

void HostUnitsTest::exceptionsFromEventHandlersAreReported() {
    QFETCH(bool, throwStd);
    QFETCH(bool, posted);
    QFETCH(QString, message);
    QVERIFY(qobject_cast<HostApplication*>(qApp) != nullptr);
    Thrower receiver;
    receiver.throwStd = throwStd;
    // Works as an expectation too: Qt Test fails the row if this critical message never arrives.
    QTest::ignoreMessage(QtCriticalMsg, message.toUtf8().constData());

    if (posted) {
        // Posted events are deleted by Qt after delivery and must be allocated with new, whereas
        // sendEvent in the other branch leaves ownership with the caller, so events on the stack
        // are right there.
        QCoreApplication::postEvent(&receiver, new QEvent(Thrower::kThrow));
        QCoreApplication::postEvent(&receiver, new QEvent(Thrower::kPlain));
        // Delivers both queued events at once, without an event loop. The throw from the first
        // must not take the second one down with it.
        QCoreApplication::sendPostedEvents(&receiver);
    } else {
        QEvent event(Thrower::kThrow);
        // An event whose handler threw is reported as not handled.
        QCOMPARE(QCoreApplication::sendEvent(&receiver, &event), false);
        QEvent next(Thrower::kPlain);
        QCoreApplication::sendEvent(&receiver, &next);
    }

    // The application carries on: the next event is delivered.
    QCOMPARE(receiver.plain, 1);
}

void HostUnitsTest::bluetoothPortsAreTheRfcommNodesInOrder() {
    QTemporaryDir dev;
    QVERIFY(dev.isValid());
    // Made out of order on purpose. The ports must be sorted by number, since plain text order
    // would put rfcomm10 before rfcomm2, and the match must start at the beginning of the name,
    // which leaves out xrfcomm3.
    for (const char* name : {"rfcomm10", "rfcomm2", "ttyUSB0", "rfcomm0", "ttyS0", "xrfcomm3"}) {
        QFile node(dev.filePath(QString::fromLatin1(name)));
        QVERIFY(node.open(QIODevice::WriteOnly));
    }
    // The real nodes are character devices, not regular files.
    QVERIFY(QFile::link(QStringLiteral("/dev/null"), dev.filePath(QStringLiteral("rfcomm1"))));
    // A FIFO, like a device node, is neither a regular file nor a folder. QDir lists such entries
    // only when asked for system files, so a narrower listing would lose this port.
    QVERIFY(::mkfifo(QFile::encodeName(dev.filePath(QStringLiteral("rfcomm9"))).constData(),
                     0600) == 0);

    const ThermalPrinterPlugin plugin(dev.path());
    const QVariantList ports = plugin.bluetoothPorts();

    const QVariantList expected{
        port(dev.path(), QStringLiteral("rfcomm0")), port(dev.path(), QStringLiteral("rfcomm1")),
        port(dev.path(), QStringLiteral("rfcomm2")), port(dev.path(), QStringLiteral("rfcomm9")),
        port(dev.path(), QStringLiteral("rfcomm10"))};
    QCOMPARE(ports, expected);
}

void HostUnitsTest::bluetoothPortsOfAMissingDirectory() {
    const ThermalPrinterPlugin plugin(QStringLiteral("/nonexistent/dev"));
    // A missing folder counts as having no ports and gives an empty list, not an error.
    QCOMPARE(plugin.bluetoothPorts(), QVariantList());
}

void HostUnitsTest::openUrl_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("opened");

    QTest::newRow("https") << "https://tambelio.example/aide?parc=Gare%20Nord#tarifs" << true;
    QTest::newRow("http") << "http://192.168.1.20:8080/recu" << true;
    // QUrl turns the scheme into lower case when parsing, so this is an ordinary https address by
    // the time it is compared with the recorded one.
    QTest::newRow("scheme in capitals") << "HTTPS://tambelio.example/" << true;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
    QTest::newRow("ftp") << "ftp://tambelio.example/export.csv" << false;
    QTest::newRow("mailto") << "mailto:caisse@tambelio.example" << false;
    QTest::newRow("relative") << "aide/tarifs.html" << false;
    // Without a scheme, QUrl reads the whole text as a relative path, so there is neither a scheme
    // nor a host to accept.
    QTest::newRow("host only, no scheme") << "tambelio.example" << false;
    // The scheme is right, but the third slash already begins the path, which leaves the host
    // empty.
    QTest::newRow("http without host") << "http:///tarifs" << false;
    QTest::newRow("empty") << "" << false;
}

void HostUnitsTest::openUrl() {
    QFETCH(QString, url);
    QFETCH(bool, opened);
    UrlCatcher catcher;
    // Covers the refused schemes as well, so that an address passed on by mistake is recorded by
    // the catcher instead of opening something on the machine.
    const QStringList schemes{"http", "https", "file", "javascript", "ftp", "mailto"};
    for (const QString& scheme : schemes) {
        QDesktopServices::setUrlHandler(scheme, &catcher, "open");
    }
    UrlLauncherPlugin plugin;

    const bool result = plugin.openUrl(url);

    // Done before the checks, because a failing QCOMPARE returns at once and would leave the
    // handlers in place for the tests that follow.
    for (const QString& scheme : schemes) {
        QDesktopServices::unsetUrlHandler(scheme);
    }
    QCOMPARE(result, opened);
    if (opened) {
        QCOMPARE(catcher.urls, QList<QUrl>{QUrl(url)});
    } else {
        QCOMPARE(catcher.urls, QList<QUrl>{});
    }
}

void HostUnitsTest::revealRefusesWhatIsNotThere_data() {
    QTest::addColumn<QString>("path");
    QTest::newRow("empty") << QString();
    QTest::newRow("missing file") << QStringLiteral("/nonexistent/tambelio/export.pdf");
}

void HostUnitsTest::revealRefusesWhatIsNotThere() {
    QFETCH(QString, path);
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    m_fileManager.shown.clear();
    SharePlugin plugin;
    QSignalSpy spy(&plugin, &SharePlugin::revealed);

    const bool result = plugin.revealFile(path);

    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    // A path that does not exist is refused through the return value alone: no signal follows, nor
    // does any request to open a folder.
    QCOMPARE(result, false);
    QCOMPARE(spy.count(), 0);
    QVERIFY(catcher.urls.isEmpty());
    QVERIFY(m_fileManager.shown.isEmpty());
}

void HostUnitsTest::revealAsksTheFileManager_data() {
    QTest::addColumn<FileManagerState>("state");
    QTest::addColumn<bool>("relative");
    QTest::newRow("file manager answers") << FileManagerState::answers << false;
    QTest::newRow("file manager answers, relative path") << FileManagerState::answers << true;
    QTest::newRow("file manager fails: folder opened") << FileManagerState::fails << false;
    QTest::newRow("no file manager: folder opened") << FileManagerState::absent << false;
}

void HostUnitsTest::revealAsksTheFileManager() {
    QFETCH(FileManagerState, state);
    QFETCH(bool, relative);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A space, an accent, '#' and '%': all must survive the trip through a URI.
    const QString name = QStringLiteral("reçu #7 100%.pdf");
    const QString absolute = dir.filePath(name);
    {
        QFile file(absolute);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // The current directory belongs to the whole process. It is put back before the checks, so a
    // failing row cannot leave later tests inside a deleted folder.
    const QString previousDirectory = QDir::currentPath();
    if (relative) {
        QVERIFY(QDir::setCurrent(dir.path()));
    }

    // Fetches the connection opened in initTestCase by its name and does not open a new one.
    QDBusConnection fileManagerSide(QStringLiteral("fake-file-manager"));
    m_fileManager.fail = state == FileManagerState::fails;
    m_fileManager.shown.clear();
    m_fileManager.startupIds.clear();
    if (state != FileManagerState::absent) {
        QVERIFY(fileManagerSide.registerService(QString::fromLatin1(kFileManagerService)));
    }
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    SharePlugin plugin;
    QSignalSpy spy(&plugin, &SharePlugin::revealed);

    const bool result = plugin.revealFile(relative ? name : absolute);
    // The signal may have come during the call. If not, wait() runs the event loop, which the fake
    // needs too: its slot runs in this same thread and could not answer otherwise.
    const bool signalled = spy.count() > 0 || spy.wait(10000);

    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    fileManagerSide.unregisterService(QString::fromLatin1(kFileManagerService));
    QDir::setCurrent(previousDirectory);
    QVERIFY(result);
    QVERIFY(signalled);
    QCOMPARE(spy.count(), 1);
    // The signal carries the absolute path, even when the plug-in was given just a file name.
    QCOMPARE(spy.at(0).at(0).toString(), absolute);
    if (state == FileManagerState::absent) {
        QVERIFY(m_fileManager.shown.isEmpty());
    } else {
        QCOMPARE(m_fileManager.shown.size(), 1);
        QCOMPARE(m_fileManager.shown.at(0).size(), 1);
        // Parsed back as a URI, so a missing escape would show: a bare '#' would start a fragment,
        // and toLocalFile() would return only the part before it.
        const QUrl uri(m_fileManager.shown.at(0).at(0));
        QCOMPARE(uri.scheme(), QStringLiteral("file"));
        QCOMPARE(uri.toLocalFile(), absolute);
    }
    if (state == FileManagerState::answers) {
        QCOMPARE(spy.at(0).at(1).toBool(), true);
        QVERIFY(catcher.urls.isEmpty());
    } else {
        // False means that the file manager did not show the file. Its folder is opened instead,
        // through the handler for "file" addresses.
        QCOMPARE(spy.at(0).at(1).toBool(), false);
        QCOMPARE(catcher.urls, QList<QUrl>{QUrl::fromLocalFile(dir.path())});
    }
}

void HostUnitsTest::revealWithoutSessionBusOpensTheFolder() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("export.csv"));
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // A process of its own is needed because Qt keeps the session bus connection once it is made,
    // and this process is already connected to the private bus.
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Points to a socket that does not exist in the new folder, so the connection has to fail.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
               QStringLiteral("unix:path=") + dir.filePath(QStringLiteral("no-bus")));
    child.setProcessEnvironment(env);
    // Starts this same test program again; main recognises the option and runs revealWithoutBus
    // instead of the tests.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--reveal-without-bus"), file});
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QVERIFY2(child.exitCode() == 0, child.readAllStandardError().constData());

    const QStringList lines =
        QString::fromUtf8(child.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    const QStringList expected{
        QStringLiteral("accepted=1"),
        QStringLiteral("revealed=%1|0").arg(file),
        QStringLiteral("opened=%1").arg(QUrl::fromLocalFile(dir.path()).toString()),
    };
    QCOMPARE(lines, expected);
}

void HostUnitsTest::pluginsAreRegisteredByName() {
    registerNativePlugins(*qApp);
    auto find = [](const char* name) {
        // Only direct children count, so the plug-ins must belong to the application object itself
        // and carry their names as object names.
        return qApp->findChild<QObject*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
    };
    QObject* share = find(plugins::kShare);
    QObject* launcher = find(plugins::kUrlLauncher);
    QObject* printer = find(plugins::kThermalPrinter);
    QVERIFY(qobject_cast<SharePlugin*>(share) != nullptr);
    QVERIFY(qobject_cast<UrlLauncherPlugin*>(launcher) != nullptr);
    QVERIFY(qobject_cast<ThermalPrinterPlugin*>(printer) != nullptr);

    // Called as the app module calls them: by name, with nothing but Qt types.
    bool revealed = true;
    QVERIFY(QMetaObject::invokeMethod(share, plugins::kRevealFile, Q_RETURN_ARG(bool, revealed),
                                      Q_ARG(QString, QStringLiteral("/nonexistent/recu.pdf"))));
    QCOMPARE(revealed, false);
    bool opened = true;
    QVERIFY(QMetaObject::invokeMethod(launcher, plugins::kOpenUrl, Q_RETURN_ARG(bool, opened),
                                      Q_ARG(QString, QStringLiteral("javascript:alert(1)"))));
    QCOMPARE(opened, false);
    QVariantList ports{QStringLiteral("unset")};
    QVERIFY(QMetaObject::invokeMethod(printer, plugins::kBluetoothPorts,
                                      Q_RETURN_ARG(QVariantList, ports)));
    // The plug-in registered here looks at the real /dev, whose content depends on the machine.
    // The loop therefore checks only the form of the entries and may have none to go through.
    for (const QVariant& entry : ports) {
        const QVariantMap map = entry.toMap();
        QVERIFY(map.value(QStringLiteral("name")).toString().startsWith(u"rfcomm"));
        QCOMPARE(map.value(QStringLiteral("path")).toString(),
                 QStringLiteral("/dev/") + map.value(QStringLiteral("name")).toString());
    }
    QVERIFY(!ports.contains(QStringLiteral("unset")));
}

void HostUnitsTest::quitsOnceTheNamedWidgetIsPainted_data() {
    QTest::addColumn<bool>("targetShown");
    QTest::newRow("shown") << true;
    QTest::newRow("hidden") << false;
}

void HostUnitsTest::quitsOnceTheNamedWidgetIsPainted() {
    QFETCH(bool, targetShown);
    static int round = 0;
    // The application object is shared by all rows, so each gets a name of its own, watched-1 and
    // then watched-2, to keep their output apart.
    const QString name = QStringLiteral("watched-%1").arg(++round);
    const QByteArray line = (name + u'\n').toUtf8();
    // One stream takes both the paint notes and the line from quitAfterFirstPaint, so the order of
    // the text is the order in which things happened. The file disappears when it is closed.
    std::FILE* out = std::tmpfile();
    QVERIFY(out != nullptr);
    quitAfterFirstPaint(*qApp, name, out);

    QWidget window;
    window.resize(200, 200);
    auto* layout = new QVBoxLayout(&window);
    auto* target = new PaintNote("target\n", out, &window);
    target->setObjectName(name);
    // Hidden explicitly, the widget stays hidden when the window is shown, as show() only brings
    // up children that were not hidden by a call.
    target->setVisible(targetShown);
    auto* inner = new QVBoxLayout(target);
    inner->addWidget(new PaintNote("child\n", out, target));
    layout->addWidget(target);
    layout->addWidget(new PaintNote("other\n", out, &window));
    // Ends the loop when nothing else does.
    QTimer fallback;
    fallback.setSingleShot(true);
    connect(&fallback, &QTimer::timeout, qApp, [out] {
        std::fputs("timeout\n", out);
        QCoreApplication::quit();
    });
    // For a shown widget this is a limit that should never be reached. For a hidden one it is the
    // expected end, so half a second is enough.
    fallback.start(targetShown ? 20000 : 500);
    window.show();
    QApplication::exec();
    fallback.stop();
    const QByteArray first = contentsOf(out);

    if (targetShown) {
        QVERIFY2(!first.contains("timeout"), first.constData());
        QCOMPARE(first.count(line), 1);
        // The line comes after the whole frame: the named widget's children are painted first.
        QVERIFY2(first.indexOf("child\n") >= 0 && first.indexOf("child\n") < first.indexOf(line),
                 first.constData());
        // Only the first paint counts. (Quitting closed the window.)
        window.show();
        target->repaint();
        QCoreApplication::processEvents();
        // The whole stream is read again and the part known from the first round is cut off, which
        // leaves only what the second showing wrote.
        const QByteArray later = contentsOf(out).mid(first.size());
        QVERIFY2(later.contains("target\n") && !later.contains(line), later.constData());
    } else {
        // The other widget was painted, so the window really was shown, and yet only the timer
        // ended the loop.
        QVERIFY2(first.contains("other\n") && first.endsWith("timeout\n"), first.constData());
        QVERIFY(!first.contains(line));
    }
    std::fclose(out);
}

int main(int argc, char** argv) {
    // Checked before anything else, because a process can have only one application object and
    // revealWithoutBus creates its own.
    if (argc == 3 && qstrcmp(argv[1], "--reveal-without-bus") == 0) {
        return revealWithoutBus(argc, argv);
    }
    HostApplication app(argc, argv);
    // Built after the application and therefore destroyed before it, so the bus process and the
    // fake file manager are gone while the application object still exists.
    HostUnitsTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_host_units.moc"
