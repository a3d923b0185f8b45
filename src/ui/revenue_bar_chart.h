#pragma once

#include <QVariantAnimation>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "core/models.h"

namespace tambelio {

// Revenue as vertical bars on a rounded scale, painted. The bars grow from nothing the first
// time the chart is shown; pointing at a bar (hover, or a press of the mouse or a finger)
// shows its label, total and count above it.
class RevenueBarChart : public QWidget {
    Q_OBJECT
public:
    using Label = std::function<QString(const RevenuePoint&)>;
    using Highlight = std::function<bool(const RevenuePoint&)>;

    struct Scale {
        Money step = 100;
        Money top = 400;
        bool operator==(const Scale&) const = default;
    };

    static constexpr int kGrowMs = 800;

    RevenueBarChart(std::vector<RevenuePoint> points, Label label, Highlight highlight,
                    QWidget* parent = nullptr);

    // The first step among 100, 250, 500, 1 000 … 1 000 000 that fits max at most four times,
    // and the step above max; 400 by 100 when max is 0.
    static Scale scaleFor(Money max);
    // "2.5M", "3k", "950".
    static QString shortLabel(Money value);
    // 14 pixels below 21 bars, else 7.
    static int barWidth(std::size_t pointCount);

    // New figures, without growing again.
    void setPoints(std::vector<RevenuePoint> points);
    const std::vector<RevenuePoint>& points() const { return m_points; }
    Scale scale() const { return m_scale; }
    QString label(int index) const;
    bool highlighted(int index) const;

    // 0 to 1: how far the bars have grown.
    qreal growth() const;
    QVariantAnimation* growthAnimation() { return &m_grow; }

    // The bar's full-height rectangle, and the bar under `position` (its slot, whole height).
    QRectF barRect(int index) const;
    std::optional<int> barAt(QPointF position) const;
    // The bar whose tooltip is shown.
    std::optional<int> pointed() const { return m_pointed; }
    // The tooltip's three lines.
    QStringList tooltipLines(int index) const;
    // Where the tooltip is drawn, in the chart's coordinates.
    QRectF tooltipRect(int index) const;

    QSize sizeHint() const override { return {320, 220}; }
    QSize minimumSizeHint() const override { return {160, 160}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QRectF plotRect() const;
    qreal axisWidth() const;
    void point(std::optional<int> index);

    std::vector<RevenuePoint> m_points;
    Label m_label;
    Highlight m_highlight;
    Scale m_scale;
    QVariantAnimation m_grow;
    bool m_grown = false;
    std::optional<int> m_pointed;
};

}  // namespace tambelio
