#pragma once

#include <QCoroTask>
#include <array>
#include <optional>

#include "core/report_data.h"
#include "ui/page.h"

class QFrame;
class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace tambelio {

class AppController;
class GuardSplit;
class KpiTile;
class RevenueBarChart;
class RevenueDetailList;
class SectionLabel;
class SegmentedChoice;
class EmptyState;
class Spinner;
class VehicleBreakdown;

// The administrators' revenue: four key figures, a bar chart of the last 14 days or of a
// year's months, the figures behind it and the split by vehicle type, for the active parking
// or all of them. Figures are read again whenever what they depend on changes.
class ReportsScreen : public Page {
    Q_OBJECT
public:
    explicit ReportsScreen(AppController& controller, QWidget* parent = nullptr);
    ~ReportsScreen() override;

    bool monthly() const { return m_monthly; }
    bool allParkings() const { return m_allParkings; }
    int year() const { return m_year; }
    // The figures shown; none until the first load has run.
    const std::optional<ReportData>& data() const { return m_data; }
    // How many loads have run (a load runs only when its key changed).
    int loads() const { return m_loads; }

    void setMonthly(bool monthly);
    void setAllParkings(bool all);
    void setYear(int year);

    RevenueBarChart* chart() const { return m_chart; }
    VehicleBreakdown* breakdown() const { return m_breakdown; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    ReportKey currentKey() const;
    // Starts a load when the key changed; the newest request replaces a pending one.
    void refresh();
    void load(int serial);
    void showFailure(const QString& error);
    void showData();
    void showChoices();
    void buildChart();
    void buildBreakdown();
    void buildGuardSplits();
    QCoro::Task<void> openRemote();

    AppController& m_controller;
    bool m_monthly = false;
    bool m_allParkings = false;
    int m_year = 0;
    std::optional<ReportKey> m_key;
    int m_serial = 0;
    int m_loads = 0;
    std::optional<ReportData> m_data;

    QScrollArea* m_scroll;
    Spinner* m_spinner;
    // Shown in place of the figures when the first load failed.
    QWidget* m_failureHost;
    EmptyState* m_failure = nullptr;
    QWidget* m_content;
    SegmentedChoice* m_parkingChoice;
    KpiTile* m_today;
    KpiTile* m_month;
    KpiTile* m_yearTile;
    KpiTile* m_average;
    SegmentedChoice* m_modeChoice;
    QWidget* m_yearRow;
    QToolButton* m_previousYear;
    QLabel* m_yearLabel;
    QToolButton* m_nextYear;
    QFrame* m_chartCard;
    RevenueBarChart* m_chart = nullptr;
    SectionLabel* m_detailTitle;
    RevenueDetailList* m_detail;
    SectionLabel* m_breakdownTitle;
    QVBoxLayout* m_breakdownHost;
    VehicleBreakdown* m_breakdown = nullptr;
    // Today's split, then the month's.
    std::array<QVBoxLayout*, 2> m_guardHosts{};
    std::array<GuardSplit*, 2> m_guardSplits{};
};

}  // namespace tambelio
