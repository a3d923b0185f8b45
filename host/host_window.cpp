#include "host_window.h"

#include <QCoreApplication>
#include <QIcon>
#include <QVBoxLayout>

#include "win32_platform.h"

namespace tambelio {

HostWindow::HostWindow() {
    setObjectName(QStringLiteral("host-window"));
    setWindowTitle(QStringLiteral("TAMBELIO"));
    setWindowIcon(QIcon(QStringLiteral(":/host/tambelio_logo.png")));
    setAttribute(Qt::WA_QuitOnClose, true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    resize(kClientSize);
    move(kOrigin);
}

void HostWindow::setView(QWidget* view) {
    m_view = view;
    view->setParent(this);
    layout()->addWidget(view);
    view->setFocusPolicy(view->focusPolicy() == Qt::NoFocus ? Qt::StrongFocus
                                                            : view->focusPolicy());
    setFocusProxy(view);
    // Laid out and polished before the window is shown, so nobody sees an empty window.
    layout()->activate();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    view->ensurePolished();
#ifdef Q_OS_WIN
    win32::applyTitleBarTheme(reinterpret_cast<void*>(winId()));
#endif
}

bool HostWindow::nativeEvent(const QByteArray& eventType, void* message, qintptr* result) {
    if (eventType == "windows_generic_MSG" && win32::isThemeChangeMessage(message)) {
        win32::applyTitleBarTheme(reinterpret_cast<void*>(winId()));
    }
    return QWidget::nativeEvent(eventType, message, result);
}

void HostWindow::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    if (m_view) {
        m_view->setFocus();
    }
}

}  // namespace tambelio
