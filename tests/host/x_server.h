#pragma once

// A private X server (Xvfb, no window manager) for tests that run the real program, and what
// they need of Xlib: the program's top-level windows.

#include <QList>
#include <QProcess>
#include <QRect>
#include <QString>

// After Qt, and the last include of a test: Xlib's macros (Bool, None, Status…) would clash
// with Qt's names, and every X header needs them.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#undef Bool

namespace tambelio::testing {

class XServer {
public:
    XServer() = default;
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // Starts Xvfb with one screen of `screen` ("1920x1600x24") and connects to it. False with
    // `error` set when either fails.
    bool start(const QString& screen, QString& error);
    void stop();

    QString displayName() const { return m_displayName; }
    Display* display() const { return m_display; }

private:
    QProcess m_xvfb;
    QString m_displayName;
    Display* m_display = nullptr;
};

struct TopLevel {
    Window id = 0;
    QRect geometry;
};

QByteArray windowName(Display* display, Window window);

// The mapped children of the root window titled `title`.
QList<TopLevel> mappedTopLevels(Display* display, const QByteArray& title);

}  // namespace tambelio::testing
