#pragma once

#include <QColor>
#include <QVariantAnimation>
#include <QWidget>
#include <vector>

#include "core/report_data.h"

namespace tambelio {

// A thin rounded bar on a pale track, filled to `fraction`; the fill runs from empty the first
// time it is shown.
class FillBar : public QWidget {
    Q_OBJECT
public:
    FillBar(qreal fraction, QColor color, int fillMs, QWidget* parent = nullptr);

    qreal fraction() const { return m_fraction; }
    QColor color() const { return m_color; }
    int fillMs() const { return m_fillMs; }
    // The part filled at this frame.
    qreal shown() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    qreal m_fraction;
    QColor m_color;
    int m_fillMs;
    QVariantAnimation m_fill;
    bool m_started = false;
};

// The revenue split by vehicle type, largest first: avatar, label, total and count, and a bar
// of the type's share. "Pas encore de recettes" when the split brings in nothing.
class VehicleBreakdown : public QWidget {
    Q_OBJECT
public:
    explicit VehicleBreakdown(const TypeSplit& split, QWidget* parent = nullptr);

    // Largest total first; equal totals keep their order.
    static TypeSplit sorted(TypeSplit split);
    // Orange, blue, violet, then green, by the type's place in the list of types.
    static QColor barColor(VehicleType type);
    static int fadeDelayMs(int line) { return 80 * line; }
    static int fillMs(int line) { return 820 + 120 * line; }

    // The types shown, in order; empty when the empty state is shown.
    const std::vector<VehicleType>& types() const { return m_types; }

private:
    std::vector<VehicleType> m_types;
};

}  // namespace tambelio
