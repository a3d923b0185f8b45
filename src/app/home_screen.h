#pragma once

#include <QCoroTask>
#include <functional>
#include <vector>

#include "core/models.h"
#include "ui/page.h"

class QBoxLayout;
class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace tambelio {

class AppController;
class HomeHeader;
class SectionLabel;
class UnreadableStays;
class VehicleTile;

// The guard's working surface, first tab of the shell: the active parking with its live
// figures, one button per vehicle type to record an entry, the exit scan, and the latest
// entries of the last two days. The exit scan stays above the tab bar and the tiles shorten, so
// that a laptop screen shows the figures, the tiles and the scan at once; a wide window puts the
// latest entries beside the tiles.
class HomeScreen : public Page {
    Q_OBJECT
public:
    // `onNavigate` selects a tab of the shell by position.
    HomeScreen(AppController& controller, std::function<void(int)> onNavigate,
               QWidget* parent = nullptr);

    const std::vector<ParkingSession>& recent() const { return m_recent; }
    // The controller's revision the recent list was loaded for; -1 before the first load.
    int loadedRevision() const { return m_loadedRevision; }
    QScrollArea* scrollArea() const { return m_scroll; }

    // What pulling the page down does: fresh figures, then the recent list again.
    void refresh();

    // The flows behind the buttons; each completes when its page or sheet is closed.
    QCoro::Task<void> openEntry(VehicleType type);
    QCoro::Task<void> openScan();
    QCoro::Task<void> pickParking();
    QCoro::Task<void> openPrinterSettings();
    // The backups' page, from the damage notice.
    QCoro::Task<void> openBackups();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void build();
    // One column or two, and the tiles' height, for the page's size.
    void arrange();
    void onRevisionChanged();
    void loadRecent();
    void showRecent();
    void showPrinterWarning();
    // The backups' damage notice, for administrators.
    void showDamageNotice();
    QWidget* buildVehicleGrid();
    QWidget* buildRecentSection();

    AppController& m_controller;
    std::function<void(int)> m_onNavigate;
    std::vector<ParkingSession> m_recent;
    int m_loadedRevision = -1;

    QScrollArea* m_scroll = nullptr;
    HomeHeader* m_header = nullptr;
    QWidget* m_printerWarning = nullptr;
    QFrame* m_damage = nullptr;
    QLabel* m_damageText = nullptr;
    QBoxLayout* m_columns = nullptr;
    SectionLabel* m_entryLabel = nullptr;
    QWidget* m_scanBar = nullptr;
    std::vector<VehicleTile*> m_tiles;
    QVBoxLayout* m_recentHost = nullptr;
    QWidget* m_recentView = nullptr;
    UnreadableStays* m_unreadable;
};

}  // namespace tambelio
