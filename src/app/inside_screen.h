#pragma once

#include <optional>
#include <vector>

#include "core/models.h"
#include "core/park_session_store.h"
#include "ui/page.h"

class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;

namespace tambelio {

class AppController;
class ChipStrip;
class ListStates;
class SessionListModel;
class SessionListView;
class UnreadableStays;
class TitleBar;

enum class InsideSort { oldest, newest, plate };

// The stays of the active parking that have no exit yet: filtered by vehicle type, searched
// by plate or ticket number, in one of three orders. Tapping a stay (or Enter on it) opens its
// sheet; pulling the list down (or F5) reloads it. The rows are painted, not built: thousands
// of stays scroll and filter at once. A stay that cannot be read is left out and named once.
class InsideScreen : public Page {
    Q_OBJECT
public:
    explicit InsideScreen(AppController& controller, QWidget* parent = nullptr);

    const std::optional<VehicleType>& vehicleFilter() const { return m_vehicleFilter; }
    InsideSort sort() const { return m_sort; }
    const QString& query() const { return m_query; }
    // The stays inside, of every type; none until the first load.
    const std::optional<std::vector<ParkingSession>>& sessions() const { return m_sessions; }
    int loadedRevision() const { return m_loadedRevision; }

    // The loaded stays of the chosen type that match the search, in the chosen order.
    std::vector<ParkingSession> visible() const;
    static std::vector<ParkingSession> visible(std::vector<ParkingSession> sessions,
                                               const QString& query, InsideSort sort);

    // Any change of type shows that type's stays, read again when the store's stays inside
    // changed; choosing the type already chosen changes nothing.
    void setVehicleFilter(std::optional<VehicleType> type);
    void setSort(InsideSort sort);
    // Asks the store again for the stays inside.
    void load();

    // The rows shown, in their order.
    SessionListModel* model() const { return m_model; }
    SessionListView* list() const { return m_list; }

private:
    void rebuild();
    std::vector<ParkingSession> ofChosenType() const;
    void reloadIfChanged();
    void buildChips();
    void syncChips();
    void showList();
    void showSortMenu();
    void openSheet(const ParkingSession& session);

    AppController& m_controller;
    std::optional<VehicleType> m_vehicleFilter;
    InsideSort m_sort = InsideSort::oldest;
    QString m_query;
    std::optional<std::vector<ParkingSession>> m_sessions;
    // Why the last load failed, while no stays are shown.
    std::optional<QString> m_loadError;
    ParkSessionStore::InsideMark m_loadedMark;
    int m_loadedRevision = -1;

    TitleBar* m_title;
    QToolButton* m_sortButton;
    QMenu* m_sortMenu;
    QLineEdit* m_search;
    ChipStrip* m_chipStrip;
    std::vector<VehicleType> m_chipTypes;
    std::vector<QPushButton*> m_chips;
    SessionListModel* m_model;
    SessionListView* m_list;
    ListStates* m_states;
    UnreadableStays* m_unreadable;
};

}  // namespace tambelio
