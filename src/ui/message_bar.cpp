#include "ui/message_bar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

#include "ui/animation.h"
#include "ui/overlay.h"

namespace tambelio {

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
    host->installEventFilter(this);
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
    QWidget* host = parentWidget();
    const int w = host->width() - 32;
    const int h = heightForWidth(w) > 0 ? heightForWidth(w) : sizeHint().height();
    setGeometry(16, host->height() - h - 16, w, h);
}

bool MessageBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        place();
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
