/*
 * Turns the overshoot of a kinetic scroller into a refresh request. Scroll events of the viewport
 * pass through the event filter, which hands the overshoot to pulled(); that records the distance,
 * arms or disarms during a drag and places the indicator. The scroller's state changes end the
 * gesture: leaving the drag while armed emits the signal, and coming to rest hides the indicator.
 */
#include "ui/pull_to_refresh.h"

#include <QAbstractScrollArea>
#include <QPainter>
#include <QScrollEvent>
#include <algorithm>

#include "core/error_hooks.h"
#include "ui/icons.h"
#include "ui/kinetic_drag.h"
#include "ui/tambelio_theme.h"

namespace tambelio {

constexpr int kIndicator = 36;

class PullIndicator : public QWidget {
public:
    explicit PullIndicator(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("pull-indicator"));
        setFixedSize(kIndicator, kIndicator);
        // The indicator lies over the list, so a drag that starts on it must still reach what is
        // below.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

    void setPull(qreal progress, bool armed) {
        m_progress = progress;
        m_armed = armed;
        setVisible(progress > 0.0);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Fades in from 0.3 and is fully opaque once the progress reaches 0.7.
        painter.setOpacity(std::min(1.0, 0.3 + m_progress));
        painter.setPen(QColor::fromRgb(colors::kHairline));
        painter.setBrush(Qt::white);
        painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        // The turn is made about the middle of the widget: the origin goes to the centre, rotates,
        // and goes back. Without this the arrow would swing round the top-left corner.
        painter.translate(width() / 2.0, height() / 2.0);
        painter.rotate(300.0 * m_progress);
        painter.translate(-width() / 2.0, -height() / 2.0);
        painter.setFont(iconFont(22));
        painter.setPen(QColor::fromRgb(m_armed ? colors::kBrandNavy : colors::kNeutral));
        painter.drawText(rect(), Qt::AlignCenter, glyph(icons::kRefresh));
    }

private:
    qreal m_progress = 0.0;
    bool m_armed = false;
};

PullToRefresh::PullToRefresh(QAbstractScrollArea* area)
    : QObject(area), m_viewport(area->viewport()), m_indicator(new PullIndicator(area)) {
    QScroller* scroller = (new KineticDrag(area))->scroller();
    m_scroller = scroller;
    QScrollerProperties properties = scroller->scrollerProperties();
    // A short list can still be pulled past its top.
    properties.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy,
                               QVariant::fromValue(QScrollerProperties::OvershootAlwaysOn));
    properties.setScrollMetric(QScrollerProperties::HorizontalOvershootPolicy,
                               QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
    properties.setScrollMetric(QScrollerProperties::OvershootDragDistanceFactor, 0.3);
    scroller->setScrollerProperties(properties);
    m_viewport->installEventFilter(this);
    connect(scroller, &QScroller::stateChanged, this,
            guarded([this](QScroller::State state) { onScroller(state); }));
}

void PullToRefresh::onScroller(QScroller::State state) {
    if (state != QScroller::Dragging && m_armed) {
        // Cleared before the signal goes out, so the state changes that follow while the list
        // springs back do not ask again.
        m_armed = false;
        emit refreshRequested();
    }
    if (state == QScroller::Inactive) {
        pulled(0);
    }
}

bool PullToRefresh::eventFilter(QObject* watched, QEvent* event) {
    // Only these two, which never arrive while the list is being destroyed.
    if ((event->type() != QEvent::Scroll && event->type() != QEvent::Resize) ||
        watched != m_viewport) {
        return QObject::eventFilter(watched, event);
    }
    if (event->type() == QEvent::Scroll) {
        // Pulled down at the top, the content is pushed past its start: a negative overshoot.
        const auto* scroll = static_cast<QScrollEvent*>(event);
        pulled(qRound(-scroll->overshootDistance().y()));
    } else if (event->type() == QEvent::Resize) {
        // The distance has not changed; passing it again centres the indicator in the new width.
        pulled(m_pull);
    }
    return QObject::eventFilter(watched, event);
}

void PullToRefresh::pulled(int distance) {
    m_pull = std::max(0, distance);
    // Arming follows the drag both ways, so pulling back under the threshold before letting go
    // cancels the request. Outside a drag nothing is armed: a fling that overshoots the top shows
    // the indicator but asks for no refresh.
    if (m_scroller && m_scroller->state() == QScroller::Dragging) {
        m_armed = m_pull >= kThreshold;
    }
    const qreal progress = std::min(1.0, m_pull / static_cast<qreal>(kThreshold));
    // The indicator moves at half the speed of the pull and stops at the threshold: 70 px gives 35
    // - 18 = 17. A pull of 30 px gives -3, which the lower bound of 4 below replaces.
    const int top = std::min(m_pull, kThreshold) / 2 - kIndicator / 2;
    m_indicator->move((m_indicator->parentWidget()->width() - kIndicator) / 2, std::max(4, top));
    m_indicator->raise();
    m_indicator->setPull(progress, m_armed);
}

}  // namespace tambelio
