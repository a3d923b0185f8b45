#pragma once

#include <QPointer>
#include <QWidget>

namespace tambelio {

// The single top-level window: 560 × 940 logical pixels at 60, 30 (Qt scales both by the
// monitor's DPI), titled "TAMBELIO". Its only content is the app module's view.
class HostWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr QPoint kOrigin{60, 30};
    static constexpr QSize kClientSize{560, 940};

    HostWindow();

    // Makes `view` the content covering the whole client area, laid out and focused.
    void setView(QWidget* view);
    QWidget* view() const { return m_view; }

protected:
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    QPointer<QWidget> m_view;
};

}  // namespace tambelio
