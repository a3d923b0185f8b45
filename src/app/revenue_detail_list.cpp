/*
 * Fills a card with one line per revenue point and a divider between lines. setPoints deletes the
 * earlier lines and builds new ones, so none is updated in place. It expects points oldest first,
 * as it only reverses the days and keeps months in the order given.
 */
#include "app/revenue_detail_list.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

#include "core/text_format.h"
#include "ui/card_frame.h"
#include "ui/tambelio_theme.h"
#include "ui/text_style.h"

namespace tambelio {

namespace {

QWidget* detailLine(const RevenuePoint& point, bool monthly, int index, QWidget* parent) {
    auto* line = new QWidget(parent);
    line->setObjectName(QStringLiteral("detail-line-%1").arg(index));
    auto* grid = new QGridLayout(line);
    grid->setContentsMargins(16, 10, 16, 10);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(2);
    auto* date = new QLabel(RevenueDetailList::dateText(point, monthly), line);
    date->setObjectName(QStringLiteral("detail-date"));
    setTextStyle(date, 14, QFont::Bold, QColor::fromRgb(colors::kInk));
    auto* count = new QLabel(formatEntryCount(point.count), line);
    count->setObjectName(QStringLiteral("detail-count"));
    setTextStyle(count, 12, QFont::Medium, QColor::fromRgb(colors::kNeutralText));
    auto* amount = new QLabel(formatMoney(point.total, QStringLiteral("FCFA")), line);
    amount->setObjectName(QStringLiteral("detail-amount"));
    setTextStyle(amount, 14, QFont::Bold,
                 QColor::fromRgb(point.total == 0 ? colors::kNeutralText : colors::kInk));
    grid->addWidget(date, 0, 0);
    grid->addWidget(count, 1, 0);
    // Spans both rows, so the amount is centred beside the date and the count.
    grid->addWidget(amount, 0, 1, 2, 1, Qt::AlignRight | Qt::AlignVCenter);
    grid->setColumnStretch(0, 1);
    return line;
}

}  // namespace

RevenueDetailList::RevenueDetailList(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("revenue-detail"));
    setProperty("card", true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(0);
}

QString RevenueDetailList::dateText(const RevenuePoint& point, bool monthly) {
    return monthly ? monthTitle(point.date.month()) : formatDate(point.date);
}

void RevenueDetailList::setPoints(const std::vector<RevenuePoint>& points, bool monthly) {
    // The cast relies on the constructor having installed a QVBoxLayout.
    auto* column = static_cast<QVBoxLayout*>(layout());
    // takeAt gives up the layout item but not its widget, so both are deleted; it returns null
    // once the layout is empty, which ends the loop.
    while (QLayoutItem* item = column->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            delete widget;
        }
        delete item;
    }
    // Works on a copy because the caller's points must keep their order for the chart. Days 1, 2,
    // 3 become 3, 2, 1, so detail-line-0 is the newest day.
    std::vector<RevenuePoint> ordered(points);
    if (!monthly) {
        std::reverse(ordered.begin(), ordered.end());
    }
    m_lines = static_cast<int>(ordered.size());
    for (int i = 0; i < m_lines; ++i) {
        // Three points give three lines and two dividers; no points leave the card empty.
        if (i > 0) {
            column->addWidget(divider(this));
        }
        column->addWidget(detailLine(ordered[static_cast<std::size_t>(i)], monthly, i, this));
    }
}

}  // namespace tambelio
