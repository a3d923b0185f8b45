#include "ui/page_navigator.h"

#include <QPainter>
#include <QResizeEvent>
#include <QTimer>
#include <algorithm>

#include "ui/animation.h"
#include "ui/page.h"
#include "ui/reading_order.h"
#include "ui/result_channel.h"
#include "ui/tambelio_theme.h"

namespace tambelio {

namespace {

constexpr int kSlideMs = 260;

// What takes the keyboard when `view` shows again: the view, or when it takes no focus itself
// (a shell), the page shown inside it, so that its shortcuts work at once.
QWidget* keyboardTarget(QWidget* view) {
    if (view->focusPolicy() != Qt::NoFocus || view->focusProxy() != nullptr) {
        return view;
    }
    for (Page* page : view->findChildren<Page*>()) {
        if (page->isVisible() && page->focusPolicy() != Qt::NoFocus) {
            return page;
        }
    }
    return view;
}

}  // namespace

PageNavigator::PageNavigator(QWidget* root, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("navigator"));
    if (root != nullptr) {
        setRoot(root);
    }
}

PageNavigator::~PageNavigator() {
    // The pages die with the navigator; their notifications must not reach it half gone.
    for (Page* page : findChildren<Page*>(Qt::FindDirectChildrenOnly)) {
        page->disconnect(this);
    }
}

PageNavigator* PageNavigator::of(const QWidget* widget) {
    for (QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto* navigator = qobject_cast<PageNavigator*>(w)) {
            return navigator;
        }
    }
    return nullptr;
}

void PageNavigator::setRoot(QWidget* root) {
    if (m_root) {
        m_root->deleteLater();
    }
    m_root = root;
    root->setParent(this);
    root->setGeometry(rect());
    root->lower();
    updateVisibility();
}

Page* PageNavigator::top() const {
    for (auto it = m_pages.rbegin(); it != m_pages.rend(); ++it) {
        if (*it) {
            return static_cast<Page*>(it->data());
        }
    }
    return nullptr;
}

QCoro::Task<QVariant> PageNavigator::push(Page* page) {
    // What the page slides over keeps painting until it is hidden, but the keyboard is gone.
    if (m_root) {
        setCoveredForKeyboard(m_root, true);
    }
    for (const auto& below : m_pages) {
        if (below) {
            setCoveredForKeyboard(below, true);
        }
    }
    page->setParent(this);
    page->setGeometry(pageRect());
    page->setPushed(true);
    m_pages.emplace_back(page);
    connect(page, &Page::finished, this, [this, page] { remove(page); });
    // Queued: the page is still half there while `destroyed` is emitted.
    connect(page, &QObject::destroyed, this, &PageNavigator::updateVisibility,
            Qt::QueuedConnection);
    page->show();
    page->raise();
    page->setFocus();
    anim::fadeSlideIn(page, QPointF(0.12, 0.0), kSlideMs);
    // What lies below stays painted until the page has slid in.
    QTimer::singleShot(anim::duration(kSlideMs), this, [this] { updateVisibility(); });
    const std::shared_ptr<ResultChannel> channel = page->channel();
    const QVariant result = co_await waitForResult(channel);
    co_return result;
}

QCoro::Task<QVariant> pushPage(const QWidget* from, Page* page) {
    PageNavigator* navigator = PageNavigator::of(from);
    if (navigator == nullptr) {
        delete page;
        co_return QVariant();
    }
    QCoro::Task<QVariant> shown = navigator->push(page);
    co_return co_await std::move(shown);
}

void PageNavigator::remove(Page* page) {
    std::erase_if(m_pages, [page](const QPointer<QWidget>& p) { return p.isNull() || p == page; });
    page->setPushed(false);
    page->hide();
    page->deleteLater();
    updateVisibility();
    if (QWidget* showing = top() ? static_cast<QWidget*>(top()) : m_root.data()) {
        keyboardTarget(showing)->setFocus();
    }
}

void PageNavigator::updateVisibility() {
    // Only the top view is painted: pages are opaque and cover the whole navigator.
    std::erase_if(m_pages, [](const QPointer<QWidget>& p) { return p.isNull(); });
    QWidget* showing = m_pages.empty() ? m_root.data() : m_pages.back().data();
    if (m_root) {
        m_root->setVisible(m_root == showing);
        setCoveredForKeyboard(m_root, m_root != showing);
    }
    for (std::size_t i = 0; i + 1 < m_pages.size(); ++i) {
        m_pages[i]->hide();
        setCoveredForKeyboard(m_pages[i], true);
    }
    if (showing) {
        showing->show();
        setCoveredForKeyboard(showing, false);
    }
}

void PageNavigator::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_root) {
        m_root->setGeometry(rect());
    }
    for (const auto& page : m_pages) {
        if (page) {
            page->setGeometry(pageRect());
        }
    }
}

QRect PageNavigator::pageRect() const {
    if (width() <= kPageWidth) {
        return rect();
    }
    return {(width() - kPageWidth) / 2, 0, kPageWidth, height()};
}

void PageNavigator::paintEvent(QPaintEvent*) {
    // Beside a page narrower than the window; the root covers it all when it shows.
    if (!m_pages.empty() && width() > kPageWidth) {
        QPainter painter(this);
        painter.fillRect(rect(), QColor::fromRgb(colors::kBrandDark));
    }
}

}  // namespace tambelio
