#include "host_window.h"

#include <QCoreApplication>
#include <QIcon>
#include <QScreen>
#include <QSettings>
#include <QShowEvent>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <QWindow>

#include "win32_platform.h"
#include "window_fit.h"

namespace tambelio {

namespace {
const QString kGeometryKey = QStringLiteral("geometrie");
}

QString HostWindow::defaultStatePath() {
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) +
           QStringLiteral("/fenetre.ini");
}

HostWindow::HostWindow(QString statePath) : m_statePath(std::move(statePath)) {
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

void HostWindow::restorePlace() {
    const QSettings state(m_statePath, QSettings::IniFormat);
    const QByteArray saved = state.value(kGeometryKey).toByteArray();
    // Qt puts a window saved on a screen that is gone back on one that is there.
    if (saved.isEmpty() || !restoreGeometry(saved)) {
        return;
    }
    m_wanted = normalGeometry().isValid() ? normalGeometry().size() : size();
    m_origin = pos();
}

void HostWindow::fitToScreen() {
    if (!m_fitted) {
        m_fitted = true;
        restorePlace();
        // The native window: its frame and its screen are known from here on.
        winId();
        connect(windowHandle(), &QWindow::screenChanged, this, [this](QScreen* screen) {
            followScreen(screen);
            refit();
        });
        followScreen(windowHandle()->screen());
    }
    refit();
}

void HostWindow::followScreen(QScreen* screen) {
    for (const QMetaObject::Connection& connection : m_screenConnections) {
        disconnect(connection);
    }
    m_screenConnections.clear();
    if (screen == nullptr) {
        return;
    }
    // Queued: the screen reports every change of a batch before the window moves once.
    const auto later = Qt::QueuedConnection;
    m_screenConnections = {
        connect(screen, &QScreen::availableGeometryChanged, this, &HostWindow::refit, later),
        connect(screen, &QScreen::geometryChanged, this, &HostWindow::refit, later),
        connect(screen, &QScreen::logicalDotsPerInchChanged, this, &HostWindow::refit, later),
    };
}

void HostWindow::refit() {
    QScreen* screen = windowHandle() != nullptr ? windowHandle()->screen() : this->screen();
    if (screen == nullptr ||
        (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))) {
        return;
    }
    // The frame (title bar, borders) must fit as well; the client area keeps what is left.
    const QRect frame = frameGeometry();
    const QRect client = geometry();
    const QMargins margins(client.left() - frame.left(), client.top() - frame.top(),
                           frame.right() - client.right(), frame.bottom() - client.bottom());
    // A window moved by the user keeps its place as far as the screen allows.
    const bool moved = m_placed && *m_placed != client.topLeft();
    const QRect fitted = fitWindow(screen->availableGeometry(), m_wanted.grownBy(margins),
                                   moved ? frame.topLeft() : m_origin);
    m_fitting = true;
    move(fitted.topLeft());
    resize(fitted.size().shrunkBy(margins));
    m_fitting = false;
    m_placed = geometry().topLeft();
}

void HostWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A size the user gave is kept when the window is fitted again.
    if (m_fitted && !m_fitting && isVisible() &&
        !(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))) {
        m_wanted = size();
    }
}

void HostWindow::closeEvent(QCloseEvent* event) {
    QSettings state(m_statePath, QSettings::IniFormat);
    state.setValue(kGeometryKey, saveGeometry());
    state.sync();
    QWidget::closeEvent(event);
}

bool HostWindow::nativeEvent(const QByteArray& eventType, void* message, qintptr* result) {
    if (eventType == "windows_generic_MSG" && win32::isThemeChangeMessage(message)) {
        win32::applyTitleBarTheme(reinterpret_cast<void*>(winId()));
    }
    return QWidget::nativeEvent(eventType, message, result);
}

void HostWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_fitted && !event->spontaneous()) {
        // The frame's size is known once the window is shown: fit again with it.
        QMetaObject::invokeMethod(this, &HostWindow::refit, Qt::QueuedConnection);
    }
}

void HostWindow::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    if (m_view) {
        m_view->setFocus();
    }
}

}  // namespace tambelio
