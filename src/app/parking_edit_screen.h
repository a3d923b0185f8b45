#pragma once

#include <map>
#include <optional>
#include <set>

#include "core/models.h"
#include "ui/page.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace tambelio {

class AppController;
class PriceField;
class SwitchRow;
class ToggleSwitch;

// Edits one parking: its name, the price of each vehicle type and which types it accepts,
// the price per helmet and whether a plate is required. The fields are filled once from the
// parking given; saving stores a changed copy through the controller, asks for a push and
// closes the page.
class ParkingEditScreen : public Page {
    Q_OBJECT
public:
    ParkingEditScreen(AppController& controller, Parking parking, QWidget* parent = nullptr);

    // The accepted types as switched on now.
    const std::set<VehicleType>& enabledTypes() const { return m_enabled; }

private:
    QWidget* buildNameSection();
    QWidget* buildPricesSection();
    QWidget* buildOptionsSection();
    QWidget* buildSaveButton();
    QWidget* priceRow(VehicleType type);
    void setTypeEnabled(VehicleType type, bool enabled);
    void showBusy(bool busy);
    // What keeps the form from being saved, shown under it; none when it can be.
    std::optional<QString> refusal();
    void save();

    AppController& m_controller;
    const Parking m_parking;
    std::set<VehicleType> m_enabled;

    QLineEdit* m_name = nullptr;
    std::map<VehicleType, PriceField*> m_prices;
    std::map<VehicleType, ToggleSwitch*> m_switches;
    PriceField* m_helmet = nullptr;
    SwitchRow* m_plateRequired = nullptr;
    QLabel* m_error = nullptr;
    QPushButton* m_save = nullptr;
};

}  // namespace tambelio
