#pragma once

#include <QMetaObject>
#include <QPointer>
#include <QWidget>
#include <optional>
#include <vector>

class QScreen;

namespace tambelio {

// The single top-level window: 560 × 940 logical pixels at 60, 30 (Qt scales both by the
// monitor's DPI), titled "TAMBELIO". Its only content is the app module's view. Once fitted,
// it stays inside its screen's free area, shorter (or narrower) where that area is smaller.
class HostWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr QPoint kOrigin{60, 30};
    static constexpr QSize kClientSize{560, 940};

    HostWindow();

    // Makes `view` the content covering the whole client area, laid out and focused.
    void setView(QWidget* view);
    QWidget* view() const { return m_view; }

    // Places the window as wanted where its screen's free area allows it (fitWindow), now and
    // again whenever it changes screen or that screen's area or scale changes.
    void fitToScreen();

protected:
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;
    void focusInEvent(QFocusEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void refit();
    void followScreen(QScreen* screen);

    QPointer<QWidget> m_view;
    bool m_fitted = false;
    // Where the last fit put the client area: a window still there was not moved by the user.
    std::optional<QPoint> m_placed;
    std::vector<QMetaObject::Connection> m_screenConnections;
};

}  // namespace tambelio
