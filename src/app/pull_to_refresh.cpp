/*
 * Turns a downward drag that starts in the scroll area, with its scroll bar at 0, into a pull
 * distance and a refresh request. A press notes the start point, moves feed setPull, and the
 * release resets the pull before it signals.
 */
#include "app/pull_to_refresh.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>

#include "app/spinner.h"
#include "app/tambelio_theme.h"

namespace tambelio {

PullToRefresh::PullToRefresh(QScrollArea* area)
    : QObject(area), m_area(area), m_spinner(new Spinner(QColor::fromRgb(colors::kBrandNavy))) {
    m_spinner->setParent(area);
    m_spinner->setObjectName(QStringLiteral("pull-spinner"));
    m_spinner->hide();
    // Installed on the application because a press goes to the child widget under the pointer,
    // which a filter on the area alone would miss.
    qApp->installEventFilter(this);
}

bool PullToRefresh::inArea(QObject* watched) const {
    auto* widget = qobject_cast<QWidget*>(watched);
    return widget != nullptr && m_area && m_area->isVisible() &&
           (widget == m_area->viewport() || m_area->viewport()->isAncestorOf(widget));
}

void PullToRefresh::setPull(int pull) {
    m_pull = pull;
    m_spinner->setVisible(pull > 0);
    if (pull > 0) {
        // The spinner travels half as far as the pointer and stops at 36 px: a pull of 40 puts it
        // at 20, one of 200 at 36.
        const int travel = std::min(pull, kThreshold) / 2;
        m_spinner->move((m_area->width() - m_spinner->width()) / 2, travel);
        m_spinner->raise();
    }
}

bool PullToRefresh::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton && inArea(watched) &&
                m_area->verticalScrollBar()->value() == 0) {
                m_tracking = true;
                m_start = mouse->globalPosition().toPoint();
            }
            break;
        }
        case QEvent::MouseMove:
            if (m_tracking) {
                const auto* mouse = static_cast<QMouseEvent*>(event);
                setPull(std::max(0, mouse->globalPosition().toPoint().y() - m_start.y()));
            }
            break;
        case QEvent::MouseButtonRelease:
            if (m_tracking) {
                m_tracking = false;
                // Read before setPull(0) clears m_pull; exactly 72 px is enough.
                const bool pulled = m_pull >= kThreshold;
                setPull(0);
                if (pulled) {
                    emit refreshRequested();
                }
            }
            break;
        default:
            break;
    }
    return false;
}

}  // namespace tambelio
