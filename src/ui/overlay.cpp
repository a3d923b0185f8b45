/*
 * Covers a host widget with a modal layer and hands its outcome to a ResultChannel. Escape and a
 * press outside the panel both end in close(), which returns the focus, delivers the result and
 * starts the closing animation. The destructor delivers an empty result as well, for an overlay
 * destroyed without being closed.
 */
#include "ui/overlay.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "ui/reading_order.h"
#include "ui/result_channel.h"

namespace tambelio {

namespace {
const char* const kHostProperty = "overlayHost";
}

// The search includes `anchor` itself. A widget without parent counts as a window, so the last
// line is reached only for a null anchor.
QWidget* overlayHostFor(QWidget* anchor) {
    for (QWidget* w = anchor; w != nullptr; w = w->parentWidget()) {
        if (w->property(kHostProperty).toBool() || w->isWindow()) {
            return w;
        }
    }
    return anchor;
}

void markOverlayHost(QWidget* widget) {
    widget->setProperty(kHostProperty, true);
}

Overlay::Overlay(QWidget* anchor)
    : QWidget(overlayHostFor(anchor)), m_channel(std::make_shared<ResultChannel>()) {
    QWidget* host = parentWidget();
    m_previousFocus = QApplication::focusWidget();
    setGeometry(host->rect());
    host->installEventFilter(this);
    setFocusPolicy(Qt::StrongFocus);
}

Overlay::~Overlay() {
    // Queued, so the delivery does not run in the middle of the destruction; the captured pointer
    // keeps the channel alive until then.
    QMetaObject::invokeMethod(
        m_channel.get(), [channel = m_channel] { channel->deliver({}); }, Qt::QueuedConnection);
}

Overlay* Overlay::of(const QWidget* widget) {
    for (QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto* overlay = qobject_cast<Overlay*>(w)) {
            return overlay;
        }
    }
    return nullptr;
}

void Overlay::close(const QVariant& result) {
    if (m_closing) {
        return;
    }
    // Set before the focus change and the delivery, so a call to close() that either of them
    // causes returns at once.
    m_closing = true;
    if (m_previousFocus) {
        m_previousFocus->setFocus();
    }
    // During the animation clicks already go through to the page.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_channel->deliver(result);
    animateOut([this] { deleteLater(); });
}

void Overlay::focusFirst() {
    const QList<QWidget*> stops = tabStopsInReadingOrder(this);
    if (!stops.isEmpty()) {
        stops.first()->setFocus(Qt::OtherFocusReason);
    } else {
        setFocus(Qt::OtherFocusReason);
    }
}

void Overlay::setScrimOpacity(qreal opacity) {
    m_scrim = opacity;
    update();
}

void Overlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, qRound(255 * m_scrim)));
}

void Overlay::mousePressEvent(QMouseEvent* event) {
    if (!panelRect().contains(event->position().toPoint())) {
        close();
    }
    event->accept();
}

void Overlay::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
    }
    // Nothing reaches the page below.
    event->accept();
}

bool Overlay::focusNextPrevChild(bool next) {
    // Tab goes round the overlay's own actions only.
    QWidget* focus = QApplication::focusWidget();
    if (!focusNextInReadingOrder(this, focus != nullptr && isAncestorOf(focus) ? focus : nullptr,
                                 next)) {
        setFocus(Qt::OtherFocusReason);
    }
    // The base version is not called: it would pass the search to the parent, and the focus could
    // leave the overlay.
    return true;
}

bool Overlay::eventFilter(QObject* watched, QEvent* event) {
    // No layout manages the overlay, so it must follow the host's size itself.
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace tambelio
