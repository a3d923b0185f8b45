#pragma once

#include <QCoroTask>
#include <QMetaType>
#include <optional>

#include "core/local_date_time.h"
#include "core/models.h"
#include "ui/page.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace tambelio {

class BluetoothThermalPrinter;
class ParkSessionStore;
class PlateOcrService;
class PlatePhotoStore;
class SectionLabel;
class SegmentedChoice;
class Spinner;

// Records one vehicle coming in: helmets and plate, the amount, then the stay is stored and
// the client ticket printed at once; after that, the tickets for the vehicle and the helmets.
// Closes with the stored ParkingSession, or nothing after the back action.
// The prices and rules are those of the session store's parking, the one the stay is recorded
// for: the store follows the active parking, and the form reads it again when told.
class VehicleEntryScreen : public Page {
    Q_OBJECT
public:
    VehicleEntryScreen(VehicleType type, PlateOcrService& recognition, ParkSessionStore& sessions,
                       BluetoothThermalPrinter& printer, PlatePhotoStore& photos, Clock clock,
                       QWidget* parent = nullptr);

    VehicleType vehicleType() const { return m_type; }
    std::optional<int> helmets() const { return m_helmets; }
    // Vehicle price plus the helmets at the parking's helmet price.
    Money total() const;
    const std::optional<QString>& error() const { return m_error; }
    const std::optional<ParkingSession>& savedSession() const { return m_saved; }
    bool clientPrinted() const { return m_clientPrinted; }
    // The client ticket's last print ended without printing it.
    bool clientPrintFailed() const { return m_clientFailed; }

    // The parking (prices, rules) or the letter changed while the page is open: the form
    // shows the amounts it will record. After the save the page keeps the parking the stay
    // was recorded for, so that its tickets match it.
    void parkingChanged();

signals:
    // The client ticket's print ended, printed or not.
    void clientPrintDone();

protected:
    // Enter saves the form, then prints the other tickets (or ends when none is chosen).
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* buildForm();
    QWidget* buildPhaseTwo();
    QWidget* buildAmounts();
    void chooseHelmets(int value);
    void onPlateEdited(const QString& text);
    // The plate as it will be stored: the parser's reading of the typed text.
    QString storedPlate() const;
    // The stay of this parking still inside with that plate, if any.
    std::optional<ParkingSession> insideWithSamePlate(const QString& plate) const;
    void refreshDuplicate();
    // True when the guard records the vehicle again anyway.
    QCoro::Task<bool> confirmDuplicate(ParkingSession inside);
    void setError(std::optional<QString> error);
    void setWorking(bool busy);
    // Reads the parking's settings again; false, and the page closes, once the parking no
    // longer offers this type.
    bool readSettings();
    void refreshAmounts();
    void refreshPhaseTwo();
    bool helmetAnswered() const;

    QCoro::Task<void> save();
    QCoro::Task<void> printClient();
    // Builds the client ticket and hands it to the printer; the task runs at once.
    QCoro::Task<std::optional<QString>> startClientTicket();
    // Waits for that job, then shows its outcome.
    QCoro::Task<void> clientTicketDone(QCoro::Task<std::optional<QString>> job);
    QCoro::Task<void> printSecondary();
    // The client ticket on screen, for the customer to photograph.
    QCoro::Task<void> showClientTicket();
    // The vehicle's and the helmets' tickets chosen, one sheet after the other.
    QCoro::Task<void> showOtherTickets();
    void finishWith(const std::optional<QString>& message);

    VehicleType m_type;
    ParkingSettings m_settings;
    PlateOcrService& m_recognition;
    ParkSessionStore& m_sessions;
    BluetoothThermalPrinter& m_printer;
    PlatePhotoStore& m_photos;
    Clock m_clock;

    std::optional<int> m_helmets;
    std::optional<QString> m_error;
    std::optional<ParkingSession> m_saved;
    // Closed because the parking no longer offers the type.
    bool m_withdrawn = false;
    bool m_clientPrinted = false;
    bool m_clientFailed = false;
    bool m_othersFailed = false;
    bool m_printVehicleTicket = true;
    bool m_printHelmetTickets = true;

    QStackedWidget* m_phases;
    // Phase one.
    SegmentedChoice* m_helmetChoice = nullptr;
    SectionLabel* m_plateTitle = nullptr;
    QLineEdit* m_plate = nullptr;
    QLabel* m_plateHint = nullptr;
    QLabel* m_duplicate = nullptr;
    QLabel* m_vehicleAmount;
    QWidget* m_helmetRow;
    QLabel* m_helmetRowLabel;
    QLabel* m_helmetRowAmount;
    QLabel* m_totalAmount;
    QLabel* m_errorLabel;
    QPushButton* m_saveButton;
    Spinner* m_saveSpinner;
    // Phase two.
    QWidget* m_phaseTwo = nullptr;
    QLabel* m_statusIcon = nullptr;
    QLabel* m_clientStatus = nullptr;
    QPushButton* m_reprint = nullptr;
    QPushButton* m_showTicket = nullptr;
    QPushButton* m_showOthers = nullptr;
    QPushButton* m_finishButton = nullptr;
    QPushButton* m_printButton = nullptr;
    Spinner* m_printSpinner = nullptr;
};

}  // namespace tambelio

Q_DECLARE_METATYPE(tambelio::ParkingSession)
