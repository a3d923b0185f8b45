#pragma once

#include <QMetaObject>
#include <QPointer>
#include <QWidget>
#include <optional>
#include <vector>

class QScreen;

namespace tambelio {

// The single top-level window: 560 × 940 logical pixels at 60, 30 (Qt scales both by the
// monitor's DPI) at its first start, titled "TAMBELIO"; later starts open it where, as large
// as, and maximised as it was closed. Its only content is the app module's view. Once fitted,
// it stays inside its screen's free area, shorter (or narrower) where that area is smaller.
class HostWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr QPoint kOrigin{60, 30};
    static constexpr QSize kClientSize{560, 940};

    // The file that keeps the window's place between starts: "fenetre.ini" in the per-user
    // configuration folder.
    static QString defaultStatePath();

    explicit HostWindow(QString statePath = defaultStatePath());

    // Makes `view` the content covering the whole client area, laid out and focused.
    void setView(QWidget* view);
    QWidget* view() const { return m_view; }

    // Places the window as wanted, or as it was closed last time, where its screen's free area
    // allows it (fitWindow), now and again whenever it changes screen or that screen's area or
    // scale changes.
    void fitToScreen();

protected:
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;
    void focusInEvent(QFocusEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void refit();
    void followScreen(QScreen* screen);
    void restorePlace();

    QString m_statePath;
    QPointer<QWidget> m_view;
    bool m_fitted = false;
    bool m_fitting = false;
    // The client size the user chose (or the first start's), kept through refits.
    QSize m_wanted = kClientSize;
    QPoint m_origin = kOrigin;
    // Where the last fit put the client area: a window still there was not moved by the user.
    std::optional<QPoint> m_placed;
    std::vector<QMetaObject::Connection> m_screenConnections;
};

}  // namespace tambelio
