#include "ui/message_bar.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <algorithm>

#include "ui/animation.h"
#include "ui/overlay.h"

namespace tambelio {

namespace {

constexpr int kMargin = 16;
// Between the bar and a button below it.
constexpr int kGap = 8;

// Whether `widget` lies in the content of a scrolling area below `host` that can still carry
// it up, out from under a bar at the bottom. At the end of its content it cannot.
bool canScrollAway(const QWidget* widget, const QWidget* host) {
    for (const QWidget* w = widget; w != nullptr && w != host; w = w->parentWidget()) {
        const auto* area = qobject_cast<const QAbstractScrollArea*>(w->parentWidget());
        if (area != nullptr && area->viewport() == w &&
            area->verticalScrollBar()->value() < area->verticalScrollBar()->maximum()) {
            return true;
        }
    }
    return false;
}

// The part of `widget` that shows in `host`: its box clipped by every widget around it.
QRect shownBox(const QWidget* widget, const QWidget* host) {
    QRect box(widget->mapTo(host, QPoint(0, 0)), widget->size());
    for (const QWidget* w = widget->parentWidget(); w != nullptr && w != host;
         w = w->parentWidget()) {
        box &= QRect(w->mapTo(host, QPoint(0, 0)), w->size());
    }
    return box;
}

bool movesThings(QEvent::Type type) {
    return type == QEvent::Show || type == QEvent::Hide || type == QEvent::Move ||
           type == QEvent::Resize;
}

}  // namespace

MessageBar::MessageBar(QWidget* host, const QString& text, MessageKind kind, int durationMs)
    : QWidget(host), m_label(new QLabel(text, this)), m_kind(kind) {
    setObjectName(QStringLiteral("message-bar"));
    setAttribute(Qt::WA_StyledBackground, true);
    setProperty("kind", kind == MessageKind::failure ? QStringLiteral("failure")
                                                     : QStringLiteral("success"));
    m_label->setObjectName(QStringLiteral("message-text"));
    m_label->setWordWrap(true);
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->addWidget(m_label);
    // Buttons appear, move and go while the bar shows (a result panel, a sheet, a page).
    qApp->installEventFilter(this);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &QObject::deleteLater);
    m_timer.start(durationMs);
    place();
    show();
    raise();
    anim::fadeSlideIn(this, QPointF(0.0, 0.5), 200);
}

QString MessageBar::text() const {
    return m_label->text();
}

MessageBar* MessageBar::current(QWidget* anchor) {
    QWidget* host = overlayHostFor(anchor);
    const auto bars = host->findChildren<MessageBar*>(Qt::FindDirectChildrenOnly);
    for (auto it = bars.rbegin(); it != bars.rend(); ++it) {
        if (!(*it)->isHidden()) {
            return *it;
        }
    }
    return nullptr;
}

void MessageBar::place() {
    m_placePending = false;
    QWidget* host = parentWidget();
    const int w = host->width() - 2 * kMargin;
    const int h = heightForWidth(w) > 0 ? heightForWidth(w) : sizeHint().height();
    setGeometry(kMargin, clearBottom(w, h) - h, w, h);
}

void MessageBar::placeLater() {
    if (!m_placePending) {
        m_placePending = true;
        QMetaObject::invokeMethod(this, &MessageBar::place, Qt::QueuedConnection);
    }
}

int MessageBar::clearBottom(int width, int height) const {
    const QWidget* host = parentWidget();
    const int highest = kMargin + height;
    int bottom = host->height() - kMargin;
    const auto buttons = host->findChildren<QAbstractButton*>();
    // Climbs above every fixed button it would cover, until none is left under it.
    for (bool climbed = true; climbed && bottom > highest;) {
        climbed = false;
        for (const QAbstractButton* button : buttons) {
            if (isAncestorOf(button) || !button->isVisible() || canScrollAway(button, host)) {
                continue;
            }
            const QRect box = shownBox(button, host);
            if (box.isEmpty()) {
                continue;
            }
            const bool acrossBar = box.right() >= kMargin && box.left() < kMargin + width;
            const bool underBar = box.top() - kGap < bottom && box.bottom() >= bottom - height;
            if (acrossBar && underBar) {
                bottom = box.top() - kGap;
                climbed = true;
            }
        }
    }
    // With no room left, the top of the column.
    return std::max(bottom, highest);
}

bool MessageBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        place();
    } else if (movesThings(event->type()) && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget != this && !isAncestorOf(widget) && parentWidget()->isAncestorOf(widget)) {
            placeLater();
        }
    }
    return QWidget::eventFilter(watched, event);
}

MessageBar* showMessage(QWidget* anchor, const QString& text, MessageKind kind, int durationMs) {
    QWidget* host = overlayHostFor(anchor);
    if (MessageBar* previous = MessageBar::current(host)) {
        previous->hide();
        previous->deleteLater();
    }
    return new MessageBar(host, text, kind, durationMs);
}

}  // namespace tambelio
