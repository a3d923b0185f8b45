#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <vector>

namespace tambelio {

class Page;

// A stack of full pages over a root view. A pushed page covers the navigator's height, at
// most kPageWidth wide and centred on the darkest brand blue, and slides in; its result, or
// nothing after the back action, resumes the flow that pushed it.
class PageNavigator : public QWidget {
    Q_OBJECT
public:
    // A form's measure: wider, its fields and buttons would stretch across a desktop screen.
    static constexpr int kPageWidth = 640;

    explicit PageNavigator(QWidget* root = nullptr, QWidget* parent = nullptr);
    ~PageNavigator() override;

    // The nearest navigator above `widget`, or null.
    static PageNavigator* of(const QWidget* widget);

    void setRoot(QWidget* root);
    QWidget* root() const { return m_root; }
    // The page on top, or null when only the root shows.
    Page* top() const;
    int depth() const { return static_cast<int>(m_pages.size()); }

    // Shows `page` (the navigator takes it) and waits until it is closed.
    QCoro::Task<QVariant> push(Page* page);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void remove(Page* page);
    QRect pageRect() const;
    void updateVisibility();

    QPointer<QWidget> m_root;
    // QWidget, not Page: an entry is looked at while its page is being destroyed.
    std::vector<QPointer<QWidget>> m_pages;
};

// Pushes `page` on the navigator above `from` and waits until it is closed; without a
// navigator the page is deleted and the result is empty.
QCoro::Task<QVariant> pushPage(const QWidget* from, Page* page);

}  // namespace tambelio
