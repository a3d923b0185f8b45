/*
 * Runs a program on an X server of its own, sends it mouse and keyboard events through XTest, and
 * polls a report file to learn which page is in front and where its actions lie. Input needs a
 * successful start() first, since the events go to that server's display. The free functions at
 * the end chain the steps: wait for a page, click an action's rectangle, wait for the next page.
 */
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

// Last: Xlib's macros.
#include "desk_driver.h"

namespace tambelio::testing {

// The map is sorted by key, so of several matches the smallest wins: "recent-10" comes before
// "recent-9". Empty when none matches.
QString Report::actionStarting(const QString& prefix) const {
    for (auto it = actions.begin(); it != actions.end(); ++it) {
        if (it.key().startsWith(prefix)) {
            return it.key();
        }
    }
    return {};
}

bool isPage(const Report& report, const QString& page) {
    return report.page == page || (page.endsWith(u'-') && report.page.startsWith(page));
}

Report readReport(const QString& path) {
    Report report;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return report;
    }
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        const QStringList parts = line.trimmed().split(u' ');
        // The word count tells the lines apart: "tab-home 90 0 100 40" becomes a rectangle at 90,0
        // of 100x40, and lines of another shape are skipped.
        if (parts.size() == 2 && parts[0] == u"page") {
            report.page = parts[1];
        } else if (parts.size() == 5) {
            report.actions.insert(parts[0], QRect(parts[1].toInt(), parts[2].toInt(),
                                                  parts[3].toInt(), parts[4].toInt()));
        }
    }
    return report;
}

QString describe(const Report& report) {
    return QStringLiteral("page \"%1\" with %2").arg(report.page, report.actions.keys().join(u' '));
}

Desk::~Desk() {
    stop();
}

bool Desk::start(const QString& screen, const QString& program, const QStringList& arguments,
                 QProcessEnvironment env, QString& error) {
    if (!m_home.isValid()) {
        error = QStringLiteral("no temporary folder");
        return false;
    }
    if (!m_x.start(screen, error)) {
        return false;
    }
    // Replaces any DISPLAY the caller's environment brought along.
    env.insert(QStringLiteral("DISPLAY"), m_x.displayName());
    m_program.setProcessEnvironment(env);
    m_program.start(program, arguments);
    if (!m_program.waitForStarted(10000)) {
        error = m_program.errorString();
        return false;
    }
    return true;
}

// The program goes before its X server, so that it can end by itself while its display still
// exists; kill() follows after ten seconds.
void Desk::stop() {
    if (m_program.state() != QProcess::NotRunning) {
        m_program.terminate();
        if (!m_program.waitForFinished(10000)) {
            m_program.kill();
            m_program.waitForFinished(10000);
        }
    }
    m_x.stop();
}

// Reading empties the buffer: a second call returns just what came since.
QString Desk::stderrText() {
    return QString::fromLocal8Bit(m_program.readAllStandardError());
}

// Gives up early once the program has ended. The report returned may not satisfy `wanted`, so
// callers check it again.
Report Desk::waitFor(const std::function<bool(const Report&)>& wanted, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    Report report;
    while (clock.elapsed() < timeoutMs && running()) {
        report = readReport(reportPath());
        if (wanted(report)) {
            return report;
        }
        // Runs the event loop, through which QProcess notices that the program has ended.
        QTest::qWait(50);
    }
    return report;
}

Report Desk::waitForPage(const QString& page, const QString& action, int timeoutMs) {
    return waitFor(
        [&](const Report& r) {
            return isPage(r, page) && (action.isEmpty() || r.actions.contains(action));
        },
        timeoutMs);
}

void Desk::click(const QRect& rect) {
    const QPoint centre = rect.center();
    XTestFakeMotionEvent(display(), 0, centre.x(), centre.y(), CurrentTime);
    // Each sync pushes the event out now, so the pauses fall between events.
    XSync(display(), False);
    QTest::qWait(30);
    XTestFakeButtonEvent(display(), 1, True, CurrentTime);
    XSync(display(), False);
    QTest::qWait(60);
    XTestFakeButtonEvent(display(), 1, False, CurrentTime);
    XSync(display(), False);
}

void Desk::press(KeySym key) {
    const KeyCode code = XKeysymToKeycode(display(), key);
    XTestFakeKeyEvent(display(), code, True, CurrentTime);
    XSync(display(), False);
    QTest::qWait(30);
    XTestFakeKeyEvent(display(), code, False, CurrentTime);
    XSync(display(), False);
}

void Desk::type(const QString& text) {
    const KeyCode shift = XKeysymToKeycode(display(), XK_Shift_L);
    for (const QChar c : text) {
        // Latin-1 keysyms are the characters' own codes; the keys carry the small letters.
        const bool capital = c.isUpper();
        if (capital) {
            // Needs no sync of its own: the one in press() sends both, in order.
            XTestFakeKeyEvent(display(), shift, True, CurrentTime);
        }
        press(static_cast<KeySym>(c.toLower().unicode()));
        if (capital) {
            XTestFakeKeyEvent(display(), shift, False, CurrentTime);
            XSync(display(), False);
        }
        QTest::qWait(20);
    }
}

QString clickOpens(Desk& desk, const Report& report, const QString& action, const QString& opens) {
    if (!report.actions.contains(action)) {
        return QStringLiteral("no %1 on ").arg(action) + describe(report);
    }
    desk.click(report.actions.value(action));
    const Report opened = desk.waitForPage(opens);
    if (!isPage(opened, opens)) {
        return QStringLiteral("%1 did not open %2: ").arg(action, opens) + describe(opened) +
               desk.stderrText();
    }
    return {};
}

QString signIn(Desk& desk, const QString& name, const QString& pin) {
    const QString user = QStringLiteral("user-") + name;
    const Report login = desk.waitForPage(QStringLiteral("login"), user);
    // The pad is still on the page "login", so this can succeed at once; the wait for the last
    // digit's key below shows that the pad is up.
    if (QString failure = clickOpens(desk, login, user, QStringLiteral("login"));
        !failure.isEmpty()) {
        return failure;
    }
    const QString last = QStringLiteral("pin-") + pin.back();
    const Report pad = desk.waitForPage(QStringLiteral("login"), last);
    // For "1234" this clicks 1, 2 and 3 at places from a single report; the 4 goes through
    // clickOpens(), as it brings up the shell. The PIN must not be empty.
    for (const QChar digit : pin.chopped(1)) {
        const QString key = QStringLiteral("pin-") + digit;
        if (!pad.actions.contains(key)) {
            return QStringLiteral("no %1 on ").arg(key) + describe(pad);
        }
        desk.click(pad.actions.value(key));
    }
    return clickOpens(desk, pad, last, QStringLiteral("shell-"));
}

}  // namespace tambelio::testing
