#pragma once

// Drives the real program from outside, as a person does: on its own X server, with the mouse and
// the keyboard through XTest, reading where its actions are from the page it reports
// (TAMBELIO_PAGE_REPORT). Used for the Linux build and for the Windows build under Wine.

#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>

#include "x_server.h"

namespace tambelio::testing {

// What the program reports: the page in front and its actions' places on the screen.
struct Report {
    QString page;
    QMap<QString, QRect> actions;

    QString actionStarting(const QString& prefix) const;
};

// The page called `page`, or starting with it when it ends with '-' ("shell-" + user id).
bool isPage(const Report& report, const QString& page);
Report readReport(const QString& path);
QString describe(const Report& report);

// The program on its own X server, with a temporary folder for its files and report.
class Desk {
public:
    Desk() = default;
    ~Desk();
    Desk(const Desk&) = delete;
    Desk& operator=(const Desk&) = delete;

    // Starts Xvfb with one screen of `screen` ("1920x1080x24"), then `program` on it with
    // `env` and DISPLAY. False with `error` set when either fails.
    bool start(const QString& screen, const QString& program, const QStringList& arguments,
               QProcessEnvironment env, QString& error);
    void stop();

    QString folder() const { return m_home.path(); }
    QString reportPath() const { return m_home.filePath(QStringLiteral("page.txt")); }
    Display* display() const { return m_x.display(); }
    QString displayName() const { return m_x.displayName(); }
    QString stderrText();
    bool running() const { return m_program.state() == QProcess::Running; }

    // The report once `wanted` holds for it; the last one read after `timeoutMs` otherwise.
    Report waitFor(const std::function<bool(const Report&)>& wanted, int timeoutMs = 20000);
    // The page called `page` (or starting with it, for the shell) showing `action`.
    Report waitForPage(const QString& page, const QString& action = {}, int timeoutMs = 20000);

    // A click of the left button at the centre of `rect`, as a mouse does.
    void click(const QRect& rect);
    void press(KeySym key);
    // Letters (capitals with Shift), digits and spaces, key by key.
    void type(const QString& text);

private:
    QTemporaryDir m_home;
    XServer m_x;
    QProcess m_program;
};

// Empty once a click on `action` of the page reported has brought up the page `opens` (a
// prefix when it ends with '-'); what went wrong otherwise.
QString clickOpens(Desk& desk, const Report& report, const QString& action, const QString& opens);

// Signs `name` in with the mouse: the name, then the PIN on the pad. Empty once done.
QString signIn(Desk& desk, const QString& name, const QString& pin);

}  // namespace tambelio::testing

#define VERIFY_DONE(step)                                 \
    do {                                                  \
        const QString failure = (step);                   \
        QVERIFY2(failure.isEmpty(), qPrintable(failure)); \
    } while (false)
