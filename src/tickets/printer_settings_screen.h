#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>
#include <vector>

#include "tickets/printer_api.h"
#include "ui/page.h"

class QFrame;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace tambelio {

class BluetoothThermalPrinter;
class ElidedLabel;
class PrinterStatusDot;
class SegmentedChoice;
class Spinner;

// Where the guard chooses the ticket printer among the PC's printers and serial ports, sets
// the paper width, prints a test ticket and forgets the printer. It keeps no printer state of
// its own: everything shown comes from the service and is redrawn on each of its updates.
class PrinterSettingsScreen : public Page {
    Q_OBJECT
public:
    // `parkingName` is printed in the test ticket's header (empty when there is no parking).
    PrinterSettingsScreen(BluetoothThermalPrinter& printer, QString parkingName,
                          QWidget* parent = nullptr);
    ~PrinterSettingsScreen() override;

    // The devices of the last refresh; none before the first one completes.
    const std::optional<std::vector<BtDevice>>& devices() const { return m_devices; }
    const std::optional<QString>& error() const { return m_error; }
    // The address of the device being selected.
    const std::optional<QString>& selecting() const { return m_selecting; }
    bool isScanning() const { return m_scanning; }
    bool isTesting() const { return m_testing; }

private:
    class DeviceRow;

    QCoro::Task<void> scan();
    QCoro::Task<void> select(BtDevice device);
    QCoro::Task<void> test();
    // Redraws everything from the service and the screen's flags.
    void refresh();
    void rebuildDeviceList();

    QWidget* buildActiveCard();
    QWidget* buildPaperSelector();
    QWidget* buildTestButton();
    QWidget* buildDeviceSection();

    BluetoothThermalPrinter& m_printer;
    QString m_parkingName;
    std::optional<std::vector<BtDevice>> m_devices;
    std::optional<QString> m_error;
    std::optional<QString> m_selecting;
    bool m_scanning = false;
    bool m_testing = false;

    QToolButton* m_refresh = nullptr;
    PrinterStatusDot* m_dot = nullptr;
    ElidedLabel* m_activeName = nullptr;
    QLabel* m_activeSubtitle = nullptr;
    QPushButton* m_forget = nullptr;
    SegmentedChoice* m_paper = nullptr;
    QPushButton* m_test = nullptr;
    QLabel* m_testIcon = nullptr;
    Spinner* m_testSpinner = nullptr;
    QWidget* m_errorRow = nullptr;
    QLabel* m_errorBox = nullptr;
    Spinner* m_scanSpinner = nullptr;
    QLabel* m_empty = nullptr;
    QFrame* m_deviceCard = nullptr;
    QVBoxLayout* m_deviceLayout = nullptr;
    std::vector<DeviceRow*> m_rows;
};

}  // namespace tambelio
