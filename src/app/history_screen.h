#pragma once

#include <QCoroTask>
#include <optional>
#include <vector>

#include "core/local_date_time.h"
#include "core/models.h"
#include "ui/page.h"

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;

namespace tambelio {

class AppController;
class Dropdown;
class HistorySummary;
class ListStates;
class SessionListModel;
class SessionListView;
class Spinner;
class UnreadableStays;

enum class PeriodPreset { today, yesterday, week, month, custom };

// The stays of the active parking over a chosen period, newest first and grouped by day,
// with their count and total. The period comes from a preset or a range picked on a calendar;
// the type, status and a plate or ticket search narrow it. Tapping a stay opens its sheet; the
// list reloads whenever stored stays change, when pulled down and on F5. What is shown can be
// exported as PDF or workbook.
class HistoryScreen : public Page {
    Q_OBJECT
public:
    // At most this many stays are listed; a longer list says so. Exports hold every stay.
    static constexpr int kLimit = 500;

    explicit HistoryScreen(AppController& controller, QWidget* parent = nullptr);

    // The chip label of a preset: "Aujourd'hui", "Hier", "7 jours", "Ce mois", "Période…".
    static QString presetLabel(PeriodPreset preset);
    // The first and last day of a preset other than custom, on `now`'s date.
    static std::pair<LocalDateTime, LocalDateTime> presetDays(PeriodPreset preset,
                                                              const LocalDateTime& now);
    // "14/03/2025", or "08/03/2025 → 14/03/2025".
    static QString periodLabel(const HistoryFilter& filter);

    // The filter shown, made for today on first use.
    const HistoryFilter& filter();
    PeriodPreset preset() const { return m_preset; }
    // None while a load runs.
    const std::optional<std::vector<ParkingSession>>& sessions() const { return m_sessions; }
    int loadedRevision() const { return m_loadedRevision; }
    // More stays match the filter than the list holds.
    bool isCut() const { return m_cut; }
    bool isExporting() const { return m_exporting; }

    // Applies a preset; the custom one asks for a range first and changes nothing when the
    // picker is dismissed.
    QCoro::Task<void> setPreset(PeriodPreset preset);
    // Shows the stays of `filter`, the list cleared first.
    void update(const HistoryFilter& filter);
    // Reads the stays of the filter again, keeping the rows shown until they arrive.
    void load();
    // Builds every stay of the filter (not only the listed ones) as "pdf" or "xlsx" off this
    // thread, showing how far it got, saves the file in the documents folder and shows it
    // there; tells where it went or why it failed.
    QCoro::Task<void> exportAs(QString format);

    SessionListModel* model() const { return m_model; }
    SessionListView* list() const { return m_list; }
    QLineEdit* searchField() const { return m_search; }
    HistorySummary* summary() const { return m_summary; }

signals:
    void exportingChanged(bool exporting);

private:
    void rebuild();
    void buildTypes();
    void syncPresetChips();
    void applySearch();
    void showList();
    void setExporting(bool exporting);
    void showExportProgress(int percent);
    void showExportMenu();
    void openSheet(const ParkingSession& session);

    AppController& m_controller;
    std::optional<HistoryFilter> m_filter;
    PeriodPreset m_preset = PeriodPreset::today;
    std::optional<std::vector<ParkingSession>> m_sessions;
    bool m_cut = false;
    // Why the last load failed, while no stays are shown.
    std::optional<QString> m_loadError;
    int m_loadedRevision = -1;
    bool m_exporting = false;
    std::vector<VehicleType> m_types;

    QToolButton* m_exportButton;
    QMenu* m_exportMenu;
    Spinner* m_exportSpinner;
    QLabel* m_exportProgress;
    QLineEdit* m_search;
    std::vector<QPushButton*> m_presetChips;
    Dropdown* m_typeChoice;
    Dropdown* m_statusChoice;
    HistorySummary* m_summary;
    SessionListModel* m_model;
    SessionListView* m_list;
    ListStates* m_states;
    UnreadableStays* m_unreadable;
};

}  // namespace tambelio
