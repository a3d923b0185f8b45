/*
 * Runs a private Xvfb for the tests, opens an Xlib connection to it and finds windows by title.
 * XServer::start has to succeed before the connection can be used; it also installs an error
 * handler that holds for the whole process. mappedTopLevels goes through the root's children and
 * asks windowName for the titles of the viewable ones. stop closes the connection before the
 * server, and since it checks both, it also clears up after a start that failed halfway.
 */
#include <QElapsedTimer>

#include "x_server.h"

namespace tambelio::testing {

namespace {

// Xlib's default handler ends the process; a window that disappears while it is looked at
// is expected here.
int ignoreXError(Display*, XErrorEvent*) {
    return 0;
}

}  // namespace

XServer::~XServer() {
    stop();
}

bool XServer::start(const QString& screen, QString& error) {
    // -displayfd: the server picks a free display itself and writes its number once it
    // accepts connections.
    m_xvfb.start(QStringLiteral("Xvfb"),
                 {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                  QStringLiteral("0"), screen, QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    if (!m_xvfb.waitForStarted(10000)) {
        error = QStringLiteral(
            "Xvfb (package xvfb) could not be started: the end-to-end run "
            "needs it");
        return false;
    }
    QElapsedTimer clock;
    clock.start();
    // Waits for a whole line, as half a number would name another display. The loop also ends when
    // Xvfb dies, which leaves the line empty.
    while (!m_xvfb.canReadLine() && m_xvfb.state() == QProcess::Running &&
           clock.elapsed() < 20000) {
        m_xvfb.waitForReadyRead(1000);
    }
    const QByteArray number = m_xvfb.readLine().trimmed();
    if (number.isEmpty()) {
        error = QStringLiteral("Xvfb gave no display within 20 s: ") +
                QString::fromLocal8Bit(m_xvfb.readAllStandardError());
        return false;
    }
    // A line "99\n" becomes the display name ":99".
    m_displayName = QStringLiteral(":") + QString::fromLatin1(number);
    XSetErrorHandler(ignoreXError);
    m_display = XOpenDisplay(m_displayName.toLatin1().constData());
    if (m_display == nullptr) {
        error = QStringLiteral("cannot open display ") + m_displayName;
        return false;
    }
    return true;
}

void XServer::stop() {
    // Before the server goes: Xlib ends the process when its server disappears.
    if (m_display != nullptr) {
        XCloseDisplay(m_display);
        m_display = nullptr;
    }
    if (m_xvfb.state() != QProcess::NotRunning) {
        m_xvfb.terminate();
        if (!m_xvfb.waitForFinished(10000)) {
            m_xvfb.kill();
            m_xvfb.waitForFinished(10000);
        }
    }
}

QByteArray windowName(Display* display, Window window) {
    const Atom netWmName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long rest = 0;
    unsigned char* data = nullptr;
    QByteArray name;
    // The length counts 32-bit units, so up to 4096 bytes of the title are read. A property of
    // another type gives a count of 0, and the name then comes from the older WM_NAME.
    if (XGetWindowProperty(display, window, netWmName, 0, 1024, False, utf8, &type, &format, &count,
                           &rest, &data) == Success &&
        data != nullptr) {
        name = QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(count));
    }
    if (data != nullptr) {
        XFree(data);
    }
    if (name.isEmpty()) {
        char* legacy = nullptr;
        if (XFetchName(display, window, &legacy) != 0 && legacy != nullptr) {
            name = legacy;
            XFree(legacy);
        }
    }
    return name;
}

QList<TopLevel> mappedTopLevels(Display* display, const QByteArray& title) {
    QList<TopLevel> found;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    XSync(display, False);
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) {
        return found;
    }
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes{};
        // A window may vanish after the tree was read; asking for its attributes then returns 0
        // and it is skipped before its name is requested.
        if (XGetWindowAttributes(display, children[i], &attributes) == 0 ||
            attributes.map_state != IsViewable || windowName(display, children[i]) != title) {
            continue;
        }
        // These are direct children of the root, so x and y are already screen coordinates.
        found << TopLevel{children[i],
                          QRect(attributes.x, attributes.y, attributes.width, attributes.height)};
    }
    if (children != nullptr) {
        XFree(children);
    }
    return found;
}

}  // namespace tambelio::testing
