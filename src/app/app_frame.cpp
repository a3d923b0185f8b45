/*
 * Keeps one page filling a centred column and paints the background around it. No layout is
 * involved: setPage and resizeEvent set the geometry by hand.
 */
#include "app/app_frame.h"

#include <QPainter>
#include <QResizeEvent>

#include "ui/overlay.h"
#include "ui/tambelio_theme.h"

namespace tambelio {

AppFrame::AppFrame(QWidget* parent) : QWidget(parent), m_column(new QWidget(this)) {
    setObjectName(QStringLiteral("app-frame"));
    m_column->setObjectName(QStringLiteral("app-column"));
    markOverlayHost(m_column);
    layoutColumn();
}

void AppFrame::setPage(QWidget* page) {
    if (m_page == page) {
        return;
    }
    // m_page is a QPointer, so it is null if the page was already deleted elsewhere, and deleting
    // null does nothing.
    delete m_page;
    m_page = page;
    if (page != nullptr) {
        page->setParent(m_column);
        page->setGeometry(m_column->rect());
        // A child added to a parent already on screen stays hidden until it is shown.
        page->show();
    }
}

void AppFrame::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutColumn();
}

void AppFrame::layoutColumn() {
    const int w = width();
    // A 1400 px wide frame leaves 100 px on either side of the column.
    const QRect columnRect = w <= kMaxColumnWidth
                                 ? rect()
                                 : QRect((w - kMaxColumnWidth) / 2, 0, kMaxColumnWidth, height());
    m_column->setGeometry(columnRect);
    if (m_page) {
        m_page->setGeometry(m_column->rect());
    }
}

void AppFrame::paintEvent(QPaintEvent*) {
    // Behind the column, and beside the pages that keep a narrower measure.
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgb(colors::kBrandDark));
}

}  // namespace tambelio
