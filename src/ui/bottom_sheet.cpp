/*
 * Pins a panel to the bottom of an Overlay and moves it vertically for the entrance, the exit and
 * the drag. All three write one number, m_offset, the pixels the panel sits below its resting
 * place, then call place(), which turns it into a geometry. The constructor shows the sheet and
 * starts the rise, and the event filter on the panel handles dragging and content changes.
 * showBottomSheet creates a sheet and waits on its result channel.
 */
#include "ui/bottom_sheet.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/animation.h"
#include "ui/result_channel.h"

namespace tambelio {

namespace {
constexpr int kSlideMs = 250;
}

BottomSheet::BottomSheet(QWidget* anchor, QWidget* content, const QString& title)
    : Overlay(anchor), m_panel(new QWidget(this)) {
    setObjectName(QStringLiteral("bottom-sheet"));
    m_panel->setObjectName(QStringLiteral("sheet-panel"));
    m_panel->setAttribute(Qt::WA_StyledBackground, true);
    auto* layout = new QVBoxLayout(m_panel);
    layout->setContentsMargins(20, 10, 20, 20);
    layout->setSpacing(12);
    auto* handle = new QWidget(m_panel);
    handle->setObjectName(QStringLiteral("sheet-handle"));
    handle->setAttribute(Qt::WA_StyledBackground, true);
    handle->setFixedSize(40, 4);
    layout->addWidget(handle, 0, Qt::AlignHCenter);
    if (!title.isEmpty()) {
        auto* heading = new QLabel(title, m_panel);
        heading->setObjectName(QStringLiteral("sheet-title"));
        layout->addWidget(heading);
    }
    layout->addWidget(content);
    m_panel->installEventFilter(this);

    m_slide.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_offset = v.toInt();
        place();
    });
    // The first place() gives the panel its real height, which the starting offset needs. In an
    // overlay 800 px tall, a 300 px panel is first put at y 500, then at 800, just out of sight,
    // before show().
    place();
    m_offset = m_panel->height();
    place();
    show();
    raise();
    focusFirst();
    slideTo(0);
}

QRect BottomSheet::panelRect() const {
    return m_panel->geometry();
}

void BottomSheet::place() {
    // Wrapped texts are as tall as the full width makes them, not as the narrow size hint does.
    const int wanted = m_panel->hasHeightForWidth() ? m_panel->heightForWidth(width())
                                                    : m_panel->sizeHint().height();
    // Integer arithmetic caps the panel at nine tenths of the overlay: 720 px when the overlay is
    // 800 px tall.
    const int height = std::min(wanted, this->height() * 9 / 10);
    m_panel->setGeometry(0, this->height() - height + std::max(0, m_offset), width(), height);
}

void BottomSheet::resizeEvent(QResizeEvent* event) {
    Overlay::resizeEvent(event);
    place();
}

void BottomSheet::slideTo(int offset, std::function<void()> done) {
    m_slide.stop();
    // Drops the callback of an earlier slide, which would otherwise also run when this one
    // finishes.
    disconnect(&m_slide, &QVariantAnimation::finished, this, nullptr);
    if (anim::instant()) {
        m_offset = offset;
        place();
        if (done) {
            done();
        }
        return;
    }
    if (done) {
        connect(&m_slide, &QVariantAnimation::finished, this, std::move(done));
    }
    // Starting from the current offset lets a slide take over from a drag or an interrupted slide
    // without a jump.
    m_slide.setStartValue(m_offset);
    m_slide.setEndValue(offset);
    m_slide.setDuration(kSlideMs);
    m_slide.start();
}

// An offset equal to the panel's height puts its top edge on the overlay's bottom edge. `done`
// runs when the slide finishes, or before this returns when animations are instant.
void BottomSheet::animateOut(std::function<void()> done) {
    setScrimOpacity(0.0);
    slideTo(m_panel->height(), std::move(done));
}

bool BottomSheet::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_panel) {
        switch (event->type()) {
            case QEvent::LayoutRequest:
                // The content grew or shrank (a row appeared): the panel follows its height.
                place();
                break;
            case QEvent::MouseButtonPress: {
                auto* mouse = static_cast<QMouseEvent*>(event);
                if (mouse->button() == Qt::LeftButton) {
                    m_dragStartY = qRound(mouse->globalPosition().y());
                    // A sheet caught in mid-slide is dragged on from where it is, not from its
                    // resting place.
                    m_dragStartOffset = m_offset;
                }
                return true;
            }
            case QEvent::MouseMove:
                if (m_dragStartY >= 0) {
                    auto* mouse = static_cast<QMouseEvent*>(event);
                    m_slide.stop();
                    // Global coordinates are used because the panel moves under the pointer.
                    // Pressed at y 500 with offset 0, a move to 560 gives 60; moving above 500
                    // stays at 0.
                    m_offset = std::max(
                        0, m_dragStartOffset + qRound(mouse->globalPosition().y()) - m_dragStartY);
                    place();
                }
                return true;
            case QEvent::MouseButtonRelease:
                if (m_dragStartY >= 0) {
                    m_dragStartY = -1;
                    // A 400 px panel closes from an offset of 101; at exactly 100 it slides back.
                    if (m_offset > m_panel->height() / 4) {
                        close();
                    } else {
                        slideTo(0);
                    }
                }
                return true;
            default:
                break;
        }
    }
    return Overlay::eventFilter(watched, event);
}

QCoro::Task<QVariant> showBottomSheet(QWidget* anchor, QWidget* content, const QString& title) {
    auto* sheet = new BottomSheet(anchor, content, title);
    // The coroutine holds its own share of the channel, so nothing after the wait goes through the
    // sheet pointer.
    const std::shared_ptr<ResultChannel> channel = sheet->channel();
    const QVariant result = co_await waitForResult(channel);
    co_return result;
}

}  // namespace tambelio
