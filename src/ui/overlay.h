#pragma once

#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <memory>

namespace tambelio {

class ResultChannel;

// The widget overlays cover: the nearest ancestor marked as overlay host (the application
// frame's page column), else the top-level window. Overlays therefore stay in the column.
QWidget* overlayHostFor(QWidget* anchor);
// Marks `widget` as the host of the overlays opened from inside it.
void markOverlayHost(QWidget* widget);

// A modal layer over the whole host: a scrim that blocks the page below, with the keyboard
// focus kept inside. Escape or a tap on the scrim closes it without result.
class Overlay : public QWidget {
    Q_OBJECT
public:
    explicit Overlay(QWidget* anchor);
    ~Overlay() override;

    // Closes with `result`; the waiting flow resumes. Only the first call counts.
    void close(const QVariant& result = {});
    std::shared_ptr<ResultChannel> channel() const { return m_channel; }
    // Closing: the result is given and the overlay is on its way out.
    bool isClosing() const { return m_closing; }

    // The overlay that holds `widget`, or null.
    static Overlay* of(const QWidget* widget);

protected:
    // Where a tap closes the overlay; the panel is excluded.
    virtual QRect panelRect() const = 0;
    // Starts the closing animation; `done` deletes the overlay.
    virtual void animateOut(std::function<void()> done) { done(); }
    // Focus moves to the panel's first action in reading order.
    void focusFirst();

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    qreal scrimOpacity() const { return m_scrim; }
    void setScrimOpacity(qreal opacity);

private:
    std::shared_ptr<ResultChannel> m_channel;
    QPointer<QWidget> m_previousFocus;
    qreal m_scrim = 0.4;
    bool m_closing = false;
};

}  // namespace tambelio
