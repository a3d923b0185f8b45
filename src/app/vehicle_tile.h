#pragma once

#include <functional>

#include "app/pressable_scale.h"
#include "core/models.h"

namespace tambelio {

// A big home-screen button for one vehicle type: its avatar, label and price in the type's
// colour, with the type's icon large and faint in a corner. Width to height 1.45.
class VehicleTile : public PressableScale {
    Q_OBJECT
public:
    static constexpr qreal kAspect = 1.45;

    VehicleTile(VehicleType type, Money price, const QString& currency, std::function<void()> onTap,
                QWidget* parent = nullptr);

    VehicleType type() const { return m_type; }
    // "1 500 FCFA"
    QString priceText() const { return m_priceText; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

private:
    VehicleType m_type;
    QString m_priceText;
};

}  // namespace tambelio
