/*
 * Writes a plain-text description of what the user sees to a file named by an environment
 * variable, for another process to read. One object, owned by the window, filters the whole
 * application's events. Widgets being shown, hidden, moved or resized restart a short timer, and
 * its timeout builds the text afresh and stores it if it differs from the last one. The front page
 * and its controls are looked up again on each pass, so no widget pointer but the window's is
 * kept.
 */
#include "app/page_report.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QSaveFile>
#include <QTimer>
#include <QWindow>
#include <deque>

#include "app/app_root.h"
#include "ui/overlay.h"
#include "ui/page.h"
#include "ui/page_navigator.h"
#include "ui/pressable_scale.h"
#include "ui/tappable_frame.h"

namespace tambelio {

namespace {

// What an overlay shows: its first widget of our own (a sheet's content), else the overlay.
QWidget* overlayScreen(Overlay* overlay) {
    // Breadth first, so the shallowest match wins over the controls inside it. className() gives a
    // class its own name only if it declares Q_OBJECT; otherwise it is the base's name.
    std::deque<QWidget*> queue{overlay};
    while (!queue.empty()) {
        QWidget* widget = queue.front();
        queue.pop_front();
        if (widget != overlay && !widget->objectName().isEmpty() &&
            QByteArray(widget->metaObject()->className()).startsWith("tambelio::")) {
            return widget;
        }
        for (QWidget* child : widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            queue.push_back(child);
        }
    }
    return overlay;
}

QWidget* frontPage(const QWidget* window) {
    Overlay* front = nullptr;
    for (Overlay* overlay : window->findChildren<Overlay*>()) {
        // No break here: Qt keeps sibling widgets in stacking order, topmost last, so among
        // siblings the last visible overlay is the one in front.
        if (overlay->isVisible()) {
            front = overlay;
        }
    }
    if (front != nullptr) {
        return overlayScreen(front);
    }
    for (PageNavigator* navigator : window->findChildren<PageNavigator*>()) {
        if (navigator->isVisible() && navigator->top() != nullptr) {
            return navigator->top();
        }
    }
    if (AppRoot* root = window->findChild<AppRoot*>(); root && root->currentPage()) {
        return root->currentPage();
    }
    return nullptr;
}

QString frontPageName(const QWidget* window) {
    const QWidget* page = frontPage(window);
    return page != nullptr ? page->objectName() : QStringLiteral("startup");
}

bool isAction(const QWidget* widget) {
    return qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QLineEdit*>(widget) ||
           qobject_cast<const PressableScale*>(widget) ||
           dynamic_cast<const TappableFrame*>(widget) != nullptr;
}

// "page <name>", then "<action> x y width height" in the screen's device pixels for each
// named action whose centre a click reaches.
QString report(QWidget* window) {
    QWidget* page = frontPage(window);
    QString text = QStringLiteral("page ") + frontPageName(window) + u'\n';
    // Without a native handle there is no pixel ratio to scale by, so the page line stands alone.
    if (page == nullptr || window->windowHandle() == nullptr) {
        return text;
    }
    const qreal ratio = window->windowHandle()->devicePixelRatio();
    for (QWidget* widget : page->findChildren<QWidget*>()) {
        if (!widget->isVisible() || widget->objectName().isEmpty() || !isAction(widget)) {
            continue;
        }
        const QPoint centre = widget->mapTo(window, widget->rect().center());
        // childAt gives the deepest widget at the point, for a card often the label on it, so a
        // hit on a descendant counts too. A control that is covered or scrolled out of view gets
        // another widget or null and is left out.
        QWidget* hit = window->childAt(centre);
        if (!window->rect().contains(centre) || (hit != widget && !widget->isAncestorOf(hit))) {
            continue;
        }
        // Widget coordinates are logical: at a ratio of 1.5, a button at 100,40 sized 80 by 30 is
        // reported as 150 60 120 45.
        const QRectF onScreen(QPointF(widget->mapToGlobal(QPoint(0, 0))) * ratio,
                              QSizeF(widget->size()) * ratio);
        text += QStringLiteral("%1 %2 %3 %4 %5\n")
                    .arg(widget->objectName())
                    .arg(qRound(onScreen.x()))
                    .arg(qRound(onScreen.y()))
                    .arg(qRound(onScreen.width()))
                    .arg(qRound(onScreen.height()));
    }
    return text;
}

class PageReport : public QObject {
public:
    PageReport(QWidget* window, QString path)
        : QObject(window), m_window(window), m_path(std::move(path)) {
        m_timer.setSingleShot(true);
        // Soon after the last change of a burst (a page sliding in moves many times).
        m_timer.setInterval(50);
        connect(&m_timer, &QTimer::timeout, this, [this] { write(); });
        qApp->installEventFilter(this);
        m_timer.start();
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::Show:
            case QEvent::Hide:
            case QEvent::Move:
            case QEvent::Resize:
                if (watched->isWidgetType()) {
                    // Starting a running timer begins its 50 ms again, so the write waits for a
                    // pause in the changes.
                    m_timer.start();
                }
                break;
            default:
                break;
        }
        // Watching only: returning true would keep the event from its widget.
        return false;
    }

private:
    void write() {
        const QString text = report(m_window);
        // m_last starts empty and a report starts with "page ", so the first one always differs
        // and is written.
        if (text == m_last) {
            return;
        }
        m_last = text;
        // Whole or not at all: the test reads it at any moment.
        QSaveFile file(m_path);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(text.toUtf8());
            file.commit();
        }
    }

    QWidget* m_window;
    QString m_path;
    QString m_last;
    QTimer m_timer;
};

}  // namespace

void reportPagesIfAsked(QWidget* window) {
    const QString path = qEnvironmentVariable("TAMBELIO_PAGE_REPORT");
    if (!path.isEmpty() && window != nullptr) {
        new PageReport(window, path);
    }
}

}  // namespace tambelio
