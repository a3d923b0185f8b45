/*
 * Runs the motion of a list whose delegate asks, row by row while painting, for scale, opacity and
 * drop. reset() compares the ids now shown with those shown before, and if one is new a timer
 * repaints the viewport until the entrance is over. A press runs a second animation on
 * m_pressScale for the row in m_pressed. motion() combines both, and neither is started while
 * anim::instant() holds. Clicks and Enter both end in sessionChosen.
 */
#include "ui/session_list_view.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

#include "ui/animation.h"
#include "ui/session_list_model.h"
#include "ui/tambelio_theme.h"

namespace tambelio {

namespace {
constexpr int kEnterMs = 320;
// A share of the tile's height: a tile 64 px high starts 7.68 px below its place.
constexpr qreal kEnterDrop = 0.12;
constexpr int kPressMs = 120;
constexpr qreal kPressedScale = 0.96;
}  // namespace

SessionListView::SessionListView(QWidget* parent)
    : QListView(parent), m_delegate(new SessionRowDelegate(this)) {
    setItemDelegate(m_delegate);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(ScrollPerPixel);
    // Nothing gets selected, but the arrow keys still move the current index, which Enter and the
    // focus ring use.
    setSelectionMode(NoSelection);
    setEditTriggers(NoEditTriggers);
    setResizeMode(Adjust);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::PointingHandCursor);
    // The view paints its own page background: an opaque viewport lets a scroll move what is
    // already drawn and paint only the strip that comes into view.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    m_delegate->setMotion([this](const QModelIndex& index) { return motion(index); });

    m_ticker.setInterval(16);
    connect(&m_ticker, &QTimer::timeout, this, [this] {
        // Leaves time for the row at position 12 to finish. The update after the stop is needed:
        // motion() then sees an idle timer and paints the rows at rest.
        if (m_entering.elapsed() > entranceDelay(12) + kEnterMs) {
            m_ticker.stop();
        }
        viewport()->update();
    });
    m_pressAnimation.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_pressAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) {
                m_pressScale = value.toReal();
                // m_pressed is a persistent index, so it turns invalid when the model resets
                // during a press.
                if (m_pressed.isValid()) {
                    viewport()->update(visualRect(m_pressed));
                }
            });
    connect(this, &QAbstractItemView::clicked, this, &SessionListView::sessionChosen);
}

// Measures with the view's own font, so the area that answers a tap is the one the delegate paints
// in that font.
QRect SessionListView::tileRect(const QModelIndex& index) const {
    if (!index.isValid()) {
        return {};
    }
    return m_delegate->tileRect(visualRect(index), index, font());
}

// The base class finds the whole row; a point on a margin, a header or the note falls outside the
// tile rectangle and gives an invalid index.
QModelIndex SessionListView::indexAt(const QPoint& point) const {
    const QModelIndex index = QListView::indexAt(point);
    return tileRect(index).contains(point) ? index : QModelIndex();
}

void SessionListView::reset() {
    QListView::reset();
    // The old ids must move out before m_shown is refilled. Both lists have to be sorted for
    // std::includes and std::binary_search. Going from {1, 2, 3} to {2, 3, 4} counts 4 as an
    // arrival; going to {2, 3} counts none.
    m_before = std::move(m_shown);
    m_shown.clear();
    const int rows = model() != nullptr ? model()->rowCount(rootIndex()) : 0;
    m_shown.reserve(static_cast<std::size_t>(rows));
    for (int row = 0; row < rows; ++row) {
        m_shown.push_back(
            model()->index(row, 0, rootIndex()).data(SessionListModel::IdRole).toLongLong());
    }
    std::sort(m_shown.begin(), m_shown.end());
    // Rows already shown keep still; only arrivals play the entrance.
    const bool arrivals =
        !std::includes(m_before.begin(), m_before.end(), m_shown.begin(), m_shown.end());
    if (arrivals && !anim::instant()) {
        m_entering.start();
        m_ticker.start();
    } else {
        // Also ends an entrance still under way, so its rows are painted in place.
        m_ticker.stop();
    }
}

SessionRowDelegate::Motion SessionListView::motion(const QModelIndex& index) const {
    SessionRowDelegate::Motion motion;
    if (m_pressed.isValid() && m_pressed == index) {
        motion.scale = m_pressScale;
    }
    if (m_ticker.isActive() &&
        !std::binary_search(m_before.begin(), m_before.end(),
                            index.data(SessionListModel::IdRole).toLongLong())) {
        // Each day's rows arrive one after another from its top.
        const int position = index.data(SessionListModel::CardPositionRole).toInt();
        // Negative until the row's turn comes; the clamp then holds progress at 0 and the row
        // stays invisible. 160 ms into its turn progress is 0.5, eased to 0.875, which gives
        // opacity 0.875 and a drop of 0.015.
        const qreal elapsed = static_cast<qreal>(m_entering.elapsed() - entranceDelay(position));
        const qreal eased = QEasingCurve(QEasingCurve::OutCubic)
                                .valueForProgress(std::clamp(elapsed / kEnterMs, 0.0, 1.0));
        motion.opacity = eased;
        motion.drop = kEnterDrop * (1.0 - eased);
    }
    return motion;
}

void SessionListView::pressTo(qreal scale) {
    m_pressAnimation.stop();
    if (anim::instant()) {
        m_pressScale = 1.0;
        return;
    }
    // Starts from the current scale, so a release halfway through the shrinking grows back without
    // a jump.
    m_pressAnimation.setStartValue(m_pressScale);
    m_pressAnimation.setEndValue(scale);
    m_pressAnimation.setDuration(kPressMs);
    m_pressAnimation.start();
}

void SessionListView::showFocus(bool shows) {
    m_delegate->setShowsFocus(shows);
    viewport()->update();
}

void SessionListView::focusInEvent(QFocusEvent* event) {
    // Focus gained by Tab or from code shows the ring, focus gained by a click does not.
    showFocus(event->reason() != Qt::MouseFocusReason);
    QListView::focusInEvent(event);
}

void SessionListView::mousePressEvent(QMouseEvent* event) {
    showFocus(false);
    if (event->button() == Qt::LeftButton) {
        const QModelIndex index = indexAt(event->position().toPoint());
        if (index.isValid()) {
            if (m_pressed.isValid() && m_pressed != index) {
                // The animation will repaint only the new row from here on, so the old one needs
                // this last repaint to return to full size.
                viewport()->update(visualRect(m_pressed));
            }
            m_pressed = index;
            // The new row starts at full size instead of taking over the scale the previous one
            // had reached.
            m_pressScale = 1.0;
            pressTo(kPressedScale);
        }
    }
    QListView::mousePressEvent(event);
}

void SessionListView::mouseMoveEvent(QMouseEvent* event) {
    // Leaving the row while pressed lets it go, as on a phone.
    if (m_pressed.isValid() && m_pressAnimation.endValue().toReal() < 1.0 &&
        !tileRect(m_pressed).contains(event->position().toPoint())) {
        // Once the end value is 1.0, further moves outside the row no longer restart the
        // animation.
        pressTo(1.0);
    }
    QListView::mouseMoveEvent(event);
}

void SessionListView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && m_pressed.isValid()) {
        // m_pressed is kept after the release, since the growth back still has to find and repaint
        // the row.
        pressTo(1.0);
    }
    QListView::mouseReleaseEvent(event);
}

void SessionListView::paintEvent(QPaintEvent* event) {
    {
        // The inner block ends this painter before QListView::paintEvent opens its own on the same
        // viewport.
        QPainter painter(viewport());
        // An opaque viewport is not erased by Qt, so the exposed area must be filled here or old
        // pixels would remain.
        painter.fillRect(event->rect(), QColor::fromRgb(colors::kPageBackground));
    }
    QListView::paintEvent(event);
}

void SessionListView::keyPressEvent(QKeyEvent* event) {
    showFocus(true);
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        currentIndex().isValid()) {
        // Returns without calling the base class, so Enter is not handled a second time there.
        emit sessionChosen(currentIndex());
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

}  // namespace tambelio
