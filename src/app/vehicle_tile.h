#pragma once

#include <functional>

#include "core/models.h"
#include "ui/pressable_scale.h"

namespace tambelio {

// A big home-screen button for one vehicle type: its avatar, label and price in the type's
// colour, with the type's icon large and faint in a corner. Width to height 1.45, or shorter
// when the screen gives less height.
class VehicleTile : public PressableScale {
    Q_OBJECT
public:
    static constexpr qreal kAspect = 1.45;

    VehicleTile(VehicleType type, Money price, const QString& currency, std::function<void()> onTap,
                QWidget* parent = nullptr);

    VehicleType type() const { return m_type; }
    // "1 500 FCFA"
    QString priceText() const { return m_priceText; }

    // The tallest the tile may be, whatever its width; never below kMinHeight.
    void setHeightLimit(int limit);
    static constexpr int kMinHeight = 96;

    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    // Layouts ask a widget with a layout of its own for that layout's height-for-width, not
    // for ours: the tile keeps its proportions by fixing its height to its width.
    void resizeEvent(QResizeEvent* event) override;

private:
    VehicleType m_type;
    QString m_priceText;
    int m_heightLimit = QWIDGETSIZE_MAX;
};

}  // namespace tambelio
