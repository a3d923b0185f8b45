#pragma once

#include <QColor>
#include <QRectF>
#include <QWidget>
#include <functional>
#include <vector>

#include "core/models.h"
#include "core/remote_parking.h"
#include "ui/pressable_scale.h"

class QLabel;

namespace tambelio {

// The day-by-day strip of a remote card: one bar per day of the month, bottoms aligned; today's
// bar amber, the others navy.
class RemoteStrip : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 34;

    RemoteStrip(std::vector<RevenuePoint> daily, LocalDateTime now, QWidget* parent = nullptr);

    // A bar's height: total × 31 / top + 3, so that a day without stays still shows.
    static qreal barHeight(Money total, Money top);
    // The largest total of the points, at least 1.
    static Money topOf(const std::vector<RevenuePoint>& points);

    int barCount() const { return static_cast<int>(m_daily.size()); }
    QRectF barRect(int index) const;
    bool isToday(int index) const;
    QColor barColor(int index) const;

    QSize sizeHint() const override { return {200, kHeight}; }
    QSize minimumSizeHint() const override { return {40, kHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<RevenuePoint> m_daily;
    LocalDateTime m_now;
    Money m_top;
};

// One published parking in the remote view: its name and how long ago it synchronised (amber
// once stale), a warning when some of its files could not be read, its four figures of the day
// and month, and the month's strip. A tap, Enter or Space calls `onTap`.
class RemoteCard : public PressableScale {
    Q_OBJECT
public:
    RemoteCard(const RemoteParking& parking, const LocalDateTime& now,
               std::function<void()> onTap = {}, QWidget* parent = nullptr);

    const QString& name() const { return m_name; }
    bool isStale() const { return m_stale; }
    // The colour of the dot before the synchronisation time.
    QColor dotColor() const { return m_dotColor; }
    RemoteStrip* strip() const { return m_strip; }

private:
    QString m_name;
    bool m_stale;
    QColor m_dotColor;
    RemoteStrip* m_strip;
};

}  // namespace tambelio
