/*
 * Shows revenue figures loaded for a key made of the controller's revision, the active parking,
 * the all-parkings choice and the year. Setters and controller signals lead to refresh, which
 * compares that key with the last one requested and queues load; load fills m_data, and showData
 * hands it to the tiles, chart, list and splits. Switching between days and months is not part of
 * the key, so it redraws from m_data without a load. showChoices can change m_allParkings, so it
 * has to run before refresh.
 */
#include "app/reports_screen.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/guard_split.h"
#include "app/revenue_detail_list.h"
#include "app/vehicle_breakdown.h"
#include "core/app_controller.h"
#include "core/error_hooks.h"
#include "core/errors.h"
#include "core/text_format.h"
#include "sync/remote_screen.h"
#include "ui/animation.h"
#include "ui/card_frame.h"
#include "ui/column_scroll.h"
#include "ui/elided_label.h"
#include "ui/empty_state.h"
#include "ui/icons.h"
#include "ui/kpi_tile.h"
#include "ui/message_bar.h"
#include "ui/page_navigator.h"
#include "ui/revenue_bar_chart.h"
#include "ui/section_label.h"
#include "ui/segmented_choice.h"
#include "ui/spinner.h"
#include "ui/tambelio_theme.h"
#include "ui/text_style.h"
#include "ui/title_bar.h"

namespace tambelio {

namespace {

constexpr QRgb kViolet = 0xFF7C3AED;
constexpr QRgb kOrange = 0xFFF97316;

// The tile is made with 0; showData gives it its real figure once a load has succeeded.
KpiTile* figureTile(const QString& label, char16_t icon, QRgb color, const char* key) {
    auto* tile = new KpiTile(label, 0, icon, true, false, QColor::fromRgb(color));
    tile->setObjectName(QLatin1String(key));
    return tile;
}

}  // namespace

ReportsScreen::ReportsScreen(AppController& controller, QWidget* parent)
    : Page(parent), m_controller(controller) {
    setObjectName(QStringLiteral("reports-screen"));
    setAttribute(Qt::WA_StyledBackground, true);
    setProperty("page", true);

    auto* title = new TitleBar(QStringLiteral("Rapports"), this);
    auto* remote = new QPushButton(QStringLiteral("À distance"));
    remote->setObjectName(QStringLiteral("open-remote"));
    remote->setProperty("variant", "text");
    remote->setIcon(glyphIcon(icons::kCloud, QColor::fromRgb(colors::kBrandNavy)));
    remote->setIconSize(QSize(20, 20));
    remote->setCursor(Qt::PointingHandCursor);
    connect(remote, &QPushButton::clicked, this, guarded([this] { detach(openRemote()); }));
    title->addAction(remote);

    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("reports-content"));
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(16, 4, 16, 24);
    column->setSpacing(12);

    // Segment 0 is the active parking and segment 1 all of them. The first text is empty here
    // because showChoices fills in the parking's name, and does so again when the parkings change.
    m_parkingChoice = new SegmentedChoice(
        {QString(), QStringLiteral("Tous mes parkings")},
        {QStringLiteral("reports-active-parking"), QStringLiteral("reports-all-parkings")},
        m_content);
    m_parkingChoice->setObjectName(QStringLiteral("reports-parking-choice"));
    connect(m_parkingChoice, &SegmentedChoice::segmentClicked, this,
            guarded([this](int index) { setAllParkings(index == 1); }));
    column->addWidget(m_parkingChoice);

    m_today =
        figureTile(QStringLiteral("Aujourd'hui"), icons::kToday, colors::kSuccess, "kpi-today");
    // The month and year tiles get their labels in showChoices, since these depend on the clock
    // and on the year chosen.
    m_month = figureTile(QString(), icons::kEvent, colors::kBrandNavy, "kpi-month");
    m_yearTile = figureTile(QString(), icons::kDateRange, kViolet, "kpi-year");
    m_average = figureTile(QStringLiteral("Moyenne / jour (14 j)"), icons::kTrendingUp, kOrange,
                           "kpi-average");
    auto* tiles = new QGridLayout;
    tiles->setSpacing(12);
    KpiTile* const order[] = {m_today, m_month, m_yearTile, m_average};
    for (int i = 0; i < 4; ++i) {
        KpiTile* tile = order[i];
        // Fills the grid row by row: index 1 goes to row 0, column 1, and index 2 to row 1, column
        // 0, so today and the month sit above the year and the average.
        tiles->addWidget(tile, i / 2, i % 2);
        entrance(tile, i, 60);
    }
    tiles->setColumnStretch(0, 1);
    tiles->setColumnStretch(1, 1);
    column->addLayout(tiles);

    auto* modeRow = new QHBoxLayout;
    modeRow->setSpacing(8);
    m_modeChoice = new SegmentedChoice(
        {QStringLiteral("Par jour"), QStringLiteral("Par mois")},
        {QStringLiteral("reports-daily"), QStringLiteral("reports-monthly")}, m_content);
    m_modeChoice->setObjectName(QStringLiteral("reports-mode"));
    // Segment order matters: index 1 has to stay the monthly one, here and in showChoices.
    connect(m_modeChoice, &SegmentedChoice::segmentClicked, this,
            guarded([this](int index) { setMonthly(index == 1); }));
    modeRow->addWidget(m_modeChoice, 1);
    m_yearRow = new QWidget(m_content);
    auto* yearRow = new QHBoxLayout(m_yearRow);
    yearRow->setContentsMargins(0, 0, 0, 0);
    yearRow->setSpacing(2);
    m_previousYear = makeIconButton(icons::kChevronLeft, QStringLiteral("Année précédente"),
                                    QStringLiteral("reports-previous-year"), m_yearRow);
    m_yearLabel = new QLabel(m_yearRow);
    m_yearLabel->setObjectName(QStringLiteral("reports-year"));
    setTextStyle(m_yearLabel, 16, QFont::Bold, QColor::fromRgb(colors::kInk));
    m_nextYear = makeIconButton(icons::kChevronRight, QStringLiteral("Année suivante"),
                                QStringLiteral("reports-next-year"), m_yearRow);
    yearRow->addWidget(m_previousYear);
    yearRow->addWidget(m_yearLabel);
    yearRow->addWidget(m_nextYear);
    connect(m_previousYear, &QToolButton::clicked, this, guarded([this] { setYear(m_year - 1); }));
    connect(m_nextYear, &QToolButton::clicked, this, guarded([this] { setYear(m_year + 1); }));
    modeRow->addWidget(m_yearRow);
    column->addLayout(modeRow);

    m_chartCard = cardFrame(m_content);
    m_chartCard->setObjectName(QStringLiteral("reports-chart-card"));
    auto* chartLayout = new QVBoxLayout(m_chartCard);
    chartLayout->setContentsMargins(8, 16, 14, 10);
    column->addWidget(m_chartCard);

    m_detailTitle = new SectionLabel(QString(), nullptr, m_content);
    m_detailTitle->setObjectName(QStringLiteral("reports-detail-title"));
    column->addSpacing(4);
    column->addWidget(m_detailTitle);
    m_detail = new RevenueDetailList(m_content);
    column->addWidget(m_detail);

    m_breakdownTitle = new SectionLabel(QString(), nullptr, m_content);
    m_breakdownTitle->setObjectName(QStringLiteral("reports-breakdown-title"));
    column->addSpacing(4);
    column->addWidget(m_breakdownTitle);
    m_breakdownHost = new QVBoxLayout;
    m_breakdownHost->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_breakdownHost);

    const QString guardTitles[] = {QStringLiteral("Par gardien · aujourd'hui"),
                                   QStringLiteral("Par gardien · ce mois")};
    const QString guardKeys[] = {QStringLiteral("reports-guards-today"),
                                 QStringLiteral("reports-guards-month")};
    // Index 0 is today and index 1 the month; buildGuardSplits fills the hosts in the same order,
    // so titles, keys and figures must be reordered together.
    for (std::size_t i = 0; i < m_guardHosts.size(); ++i) {
        auto* guardTitle = new SectionLabel(guardTitles[i], nullptr, m_content);
        guardTitle->setObjectName(guardKeys[i] + QStringLiteral("-title"));
        column->addSpacing(4);
        column->addWidget(guardTitle);
        auto* host = new QWidget(m_content);
        host->setObjectName(guardKeys[i]);
        m_guardHosts[i] = new QVBoxLayout(host);
        m_guardHosts[i]->setContentsMargins(0, 0, 0, 0);
        column->addWidget(host);
    }
    // Takes up the spare height, so that short content stays at the top instead of being spread
    // out.
    column->addStretch(1);

    m_scroll = columnScroll(m_content, this);
    m_scroll->setObjectName(QStringLiteral("reports-scroll"));
    // Hidden until showData has figures to put in it; the spinner holds its place until then.
    m_scroll->hide();
    m_spinner = new Spinner(QColor::fromRgb(colors::kBrandNavy), this);
    m_spinner->setObjectName(QStringLiteral("reports-spinner"));
    m_failureHost = new QWidget(this);
    m_failureHost->setObjectName(QStringLiteral("reports-failure"));
    new QVBoxLayout(m_failureHost);
    m_failureHost->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(title);
    // The scroll area, the spinner and the failure view share this space. Hidden widgets take no
    // room in a layout, so the one shown gets all of it.
    layout->addWidget(m_scroll, 1);
    layout->addWidget(m_spinner, 1, Qt::AlignCenter);
    layout->addWidget(m_failureHost, 1);

    auto* reload = new QShortcut(QKeySequence(Qt::Key_F5), this);
    reload->setContext(Qt::WidgetWithChildrenShortcut);
    // Forgetting the key makes refresh load even though nothing it depends on has changed.
    connect(reload, &QShortcut::activated, this, guarded([this] {
                m_key.reset();
                refresh();
            }));
    // While the screen is hidden refresh does nothing; showEvent catches up with the changes
    // missed.
    connect(&m_controller, &AppController::revisionChanged, this, guarded([this] { refresh(); }));
    // The choices come first: with fewer than two parkings left, showChoices resets m_allParkings,
    // which refresh then reads for its key.
    connect(&m_controller, &AppController::parkingsChanged, this, guarded([this] {
        showChoices();
        refresh();
    }));

    // Needed before showChoices, which writes the year into the labels and compares it with the
    // current one.
    m_year = m_controller.clock()().year();
    showChoices();
}

ReportsScreen::~ReportsScreen() = default;

// Qt marks a widget visible before it sends the show event, so the visibility test in refresh
// passes here. Showing the screen again with an unchanged key costs no load.
void ReportsScreen::showEvent(QShowEvent* event) {
    Page::showEvent(event);
    refresh();
}

// Without an active parking the id is an empty string. The id counts even when all parkings are
// shown, so changing the active one then also leads to a new load.
ReportKey ReportsScreen::currentKey() const {
    const auto& active = m_controller.activeParking();
    return {m_controller.revision(), active ? active->id : QString(), m_allParkings, m_year};
}

void ReportsScreen::refresh() {
    if (!isVisible()) {
        return;
    }
    const ReportKey key = currentKey();
    if (m_key == key) {
        return;
    }
    // Stored when the load is requested, not when it ends, so further calls with the same key do
    // not queue it again. A failed load has to clear it for that reason.
    m_key = key;
    // Two quick changes queue calls with serials 1 and 2; when they run m_serial is already 2, so
    // the first returns at once and only the second reads the stores.
    const int serial = ++m_serial;
    // Run from the event loop, so that the screen paints first; a newer request wins.
    QMetaObject::invokeMethod(this, guarded([this, serial] { load(serial); }),
                              Qt::QueuedConnection);
}

void ReportsScreen::load(int serial) {
    if (serial != m_serial) {
        return;
    }
    try {
        const ReportStores stores(m_controller, m_allParkings);
        // Assigned only once loadReport has returned, so an exception leaves the earlier figures
        // untouched.
        m_data = loadReport(stores.stores(), m_year, m_controller.clock()());
    } catch (const std::exception& error) {
        // The next display, or F5, tries again.
        m_key.reset();
        if (m_data) {
            // The figures shown so far stay.
            showMessage(this, errorText(error), MessageKind::failure);
        } else {
            showFailure(errorText(error));
        }
        return;
    }
    // Counts only loads that brought figures; a failed one has returned by now.
    ++m_loads;
    showData();
}

// Called only while m_data is empty, so the scroll area is still hidden and the message takes the
// spinner's place. It stays until a later load succeeds and showData hides it.
void ReportsScreen::showFailure(const QString& error) {
    m_spinner->hide();
    // Deleting the previous message also takes it out of the layout, so repeated failures show one
    // message, not a stack. On the first failure the pointer is null and the delete does nothing.
    delete m_failure;
    m_failure = new EmptyState(icons::kWarning, QStringLiteral("Chargement impossible"),
                               error + QStringLiteral("\nAppuyez sur F5 pour réessayer."));
    m_failureHost->layout()->addWidget(m_failure);
    m_failureHost->show();
}

// Runs until the task of the pushed page ends; the value it yields is dropped, and the figures
// here are refreshed by the controller's signals.
QCoro::Task<void> ReportsScreen::openRemote() {
    QCoro::Task<QVariant> shown = pushPage(this, new RemoteScreen(m_controller));
    co_await std::move(shown);
}

void ReportsScreen::setMonthly(bool monthly) {
    // Even when the mode stays the same, the choice is set again from m_monthly, so a click cannot
    // leave it out of step with the field.
    if (monthly == m_monthly) {
        showChoices();
        return;
    }
    m_monthly = monthly;
    showChoices();
    // Before the first load there is nothing to draw; showData will read the new mode by itself.
    // The guard splits are left alone because they do not depend on the mode.
    if (m_data) {
        buildChart();
        m_detail->setPoints(m_monthly ? m_data->months : m_data->days, m_monthly);
        buildBreakdown();
    }
}

// With a single parking showChoices turns a true value back to false, so the key stays the same
// and refresh loads nothing.
void ReportsScreen::setAllParkings(bool all) {
    m_allParkings = all;
    showChoices();
    refresh();
}

void ReportsScreen::setYear(int year) {
    const int current = m_controller.clock()().year();
    // A future year is ignored for callers other than the button too: in 2025, setYear(2026)
    // changes nothing. There is no lower limit.
    if (year > current || year == m_year) {
        return;
    }
    m_year = year;
    showChoices();
    refresh();
}

// Brings the labels and choices in line with the fields and the clock. It needs no loaded figures,
// so the constructor can call it.
void ReportsScreen::showChoices() {
    const auto& parkings = m_controller.parkings();
    const auto& active = m_controller.activeParking();
    // With one parking left, the figures are that parking's.
    if (parkings.size() < 2) {
        m_allParkings = false;
    }
    m_parkingChoice->setVisible(parkings.size() >= 2);
    m_parkingChoice->segment(0)->setText(active ? active->name : QString());
    m_parkingChoice->setChosen(m_allParkings ? 1 : 0);
    m_modeChoice->setChosen(m_monthly ? 1 : 0);
    m_yearRow->setVisible(m_monthly);
    m_yearLabel->setText(QString::number(m_year));
    // Stops the button at the current year, the same limit that setYear applies.
    m_nextYear->setEnabled(m_year < m_controller.clock()().year());

    const int month = m_controller.clock()().month();
    m_month->label()->setText(QStringLiteral("Ce mois (") + monthName(month) + u')');
    m_yearTile->label()->setText(QStringLiteral("Année ") + QString::number(m_year));
    m_detailTitle->setText(m_monthly
                               ? QStringLiteral("Détail par mois · ") + QString::number(m_year)
                               : QStringLiteral("Détail des 14 derniers jours"));
    m_breakdownTitle->setText(m_monthly ? QStringLiteral("Par type de véhicule · ") +
                                              QString::number(m_year)
                                        : QStringLiteral("Par type de véhicule · ce mois"));
}

// Needs m_data to be set; load calls it right after filling it.
void ReportsScreen::showData() {
    const ReportData& data = *m_data;
    const LocalDateTime now = m_controller.clock()();
    m_today->setValue(todayTotal(data));
    m_month->setValue(monthTotal(data, now.month()));
    m_yearTile->setValue(yearTotal(data));
    m_average->setValue(dailyAverage(data.days));
    m_spinner->hide();
    m_failureHost->hide();
    m_scroll->show();

    // The chart grows when it is new: first figures, or another mode or year.
    const int shownYear = m_chart ? m_chart->property("year").toInt() : 0;
    const bool shownMonthly = m_chart && m_chart->property("monthly").toBool();
    // In daily mode the year is not compared, since the bars are the last 14 days whatever year is
    // chosen: going from 2025 to 2024 only hands new points to the existing chart. In monthly mode
    // the same step builds a new one.
    if (!m_chart || shownMonthly != m_monthly || (m_monthly && shownYear != m_year)) {
        buildChart();
    } else {
        m_chart->setPoints(m_monthly ? data.months : data.days);
    }
    m_detail->setPoints(m_monthly ? data.months : data.days, m_monthly);
    buildBreakdown();
    buildGuardSplits();
}

void ReportsScreen::buildChart() {
    const LocalDateTime now = m_controller.clock()();
    RevenueBarChart::Label label;
    RevenueBarChart::Highlight highlight;
    if (m_monthly) {
        label = [](const RevenuePoint& p) { return shortMonthName(p.date.month()); };
        // The year is compared too, so with a clock in March 2025 the March bar of 2024 is not
        // highlighted.
        highlight = [now](const RevenuePoint& p) {
            return p.date.month() == now.month() && p.date.year() == now.year();
        };
    } else {
        label = [](const RevenuePoint& p) { return QString::number(p.date.day()); };
        // Day and month are enough here: 14 days can span two months, but cannot hold the same
        // date twice.
        highlight = [now](const RevenuePoint& p) {
            return p.date.day() == now.day() && p.date.month() == now.month();
        };
    }
    auto* chart = new RevenueBarChart(m_monthly ? m_data->months : m_data->days, std::move(label),
                                      std::move(highlight), m_chartCard);
    // showData reads these two properties back to decide whether this chart can be kept.
    chart->setProperty("monthly", m_monthly);
    chart->setProperty("year", m_year);
    if (m_chart) {
        // replaceWidget puts the new chart in the old one's place and returns the old layout item,
        // which the caller owns. The old chart itself is not deleted by that call, so it goes
        // separately.
        delete m_chartCard->layout()->replaceWidget(m_chart, chart);
        delete m_chart;
    } else {
        m_chartCard->layout()->addWidget(chart);
    }
    m_chart = chart;
}

void ReportsScreen::buildGuardSplits() {
    const std::vector<GuardTakings>* lines[] = {&m_data->byGuardToday, &m_data->byGuardMonth};
    for (std::size_t i = 0; i < m_guardHosts.size(); ++i) {
        // Null the first time, which delete accepts; later the old split leaves the layout as it
        // is deleted.
        delete m_guardSplits[i];
        m_guardSplits[i] = new GuardSplit(*lines[i]);
        // The split is made without a parent; adding it to the layout gives it to the host widget,
        // which then owns it.
        m_guardHosts[i]->addWidget(m_guardSplits[i]);
    }
}

void ReportsScreen::buildBreakdown() {
    if (m_breakdown) {
        m_breakdownHost->removeWidget(m_breakdown);
        delete m_breakdown;
    }
    // Follows the same m_monthly as the title set in showChoices, so both speak of the same
    // period.
    m_breakdown =
        new VehicleBreakdown(m_monthly ? m_data->byTypeYear : m_data->byTypeMonth, m_content);
    m_breakdownHost->addWidget(m_breakdown);
}

}  // namespace tambelio
