#pragma once

#include <QWidget>

#include "core/money.h"

class QLabel;

namespace tambelio {

class AnimatedCount;

// The banner over the history list, on the brand gradient: the period and the number of
// stays on the left, the total taken in amber on the right. Both numbers count to new values.
class HistorySummary : public QWidget {
    Q_OBJECT
public:
    explicit HistorySummary(QWidget* parent = nullptr);

    void setFigures(const QString& period, qint64 count, Money total);
    QString period() const;
    AnimatedCount* count() const { return m_count; }
    AnimatedCount* total() const { return m_total; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_period;
    AnimatedCount* m_count;
    AnimatedCount* m_total;
};

}  // namespace tambelio
