#pragma once

#include <QFrame>
#include <vector>

#include "core/models.h"

namespace tambelio {

// The figures behind the chart, one line per point: the date (or month), the number of
// stays and the amount, grey when nothing came in. Days are listed newest first, months
// January first.
class RevenueDetailList : public QFrame {
    Q_OBJECT
public:
    explicit RevenueDetailList(QWidget* parent = nullptr);

    void setPoints(const std::vector<RevenuePoint>& points, bool monthly);
    int lineCount() const { return m_lines; }

    // "14/03/2025", or "Mars" by month.
    static QString dateText(const RevenuePoint& point, bool monthly);

private:
    int m_lines = 0;
};

}  // namespace tambelio
