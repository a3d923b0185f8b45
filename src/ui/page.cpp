/*
 * Lets a page end with a result or without one, and turns Escape and the mouse's back button into
 * the back action. goBack asks whether the page may leave, then finish announces the end and
 * delivers the result through the shared channel.
 */
#include "ui/page.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include "ui/result_channel.h"

namespace tambelio {

Page::Page(QWidget* parent) : QWidget(parent), m_channel(std::make_shared<ResultChannel>()) {
    setAttribute(Qt::WA_StyledBackground, true);
    setProperty("page", true);
}

// The queued call holds its own reference to the channel, which therefore outlives the page.
Page::~Page() {
    // Queued: the waiting flow must not run inside this destructor.
    QMetaObject::invokeMethod(
        m_channel.get(), [channel = m_channel] { channel->deliver({}); }, Qt::QueuedConnection);
}

void Page::setBusy(bool busy) {
    if (busy != m_busy) {
        m_busy = busy;
        emit busyChanged(busy);
    }
}

bool Page::goBack() {
    if (!m_pushed || !mayGoBack()) {
        return false;
    }
    finish();
    return true;
}

void Page::finish(const QVariant& result) {
    if (!m_pushed || m_channel->isDone()) {
        return;
    }
    // The navigator takes the page off its stack during this signal, but with deleteLater, so
    // m_channel is still valid below.
    emit finished();
    m_channel->deliver(result);
}

void Page::setPushed(bool pushed) {
    if (pushed != m_pushed) {
        m_pushed = pushed;
        emit pushedChanged(pushed);
    }
}

void Page::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && m_pushed) {
        goBack();
        // Accepted even when goBack refuses, so a busy page keeps the key from its parents.
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void Page::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::BackButton && m_pushed) {
        goBack();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

}  // namespace tambelio
