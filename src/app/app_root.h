#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

namespace tambelio {

class AppController;

// Chooses the first screen from the controller's state, again on every notification: the
// setup wizard while setup is needed, the login while nobody is signed in, else the main
// shell, a fresh one for each signed-in user ("shell-" + user id).
class AppRoot : public QWidget {
    Q_OBJECT
public:
    explicit AppRoot(AppController& controller, QWidget* parent = nullptr);

    // "setup", "login" or "shell-<user id>".
    QString currentKey() const { return m_key; }
    QWidget* currentPage() const { return m_page; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void route();
    void fitMeasure();
    QWidget* buildPage(const QString& key);

    AppController& m_controller;
    QString m_key;
    QPointer<QWidget> m_page;
};

}  // namespace tambelio
