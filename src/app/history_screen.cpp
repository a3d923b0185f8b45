/*
 * Lists the stays that match one filter, with their count and total, and exports them. Search,
 * presets and the two dropdowns all end in update(), which stores a new filter, drops the rows and
 * calls load(). That reads the store and leaves its result or error in members, from which
 * showList() draws the summary, rows and empty or failure state. Changes of stored data come in
 * through rebuild() instead, which keeps the rows on screen while reading. An export is a
 * coroutine working on its own copy of the filter.
 */
#include "app/history_screen.h"

#include <SQLiteCpp/Database.h>

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>
#include <array>

#include "app/history_summary.h"
#include "app/session_sheet.h"
#include "core/app_controller.h"
#include "core/error_hooks.h"
#include "core/errors.h"
#include "core/park_session_store.h"
#include "core/text_format.h"
#include "export/export_file.h"
#include "export/history_export.h"
#include "ui/chip_strip.h"
#include "ui/date_range_picker.h"
#include "ui/dropdown.h"
#include "ui/empty_state.h"
#include "ui/icons.h"
#include "ui/list_states.h"
#include "ui/message_bar.h"
#include "ui/pull_to_refresh.h"
#include "ui/session_list_model.h"
#include "ui/session_list_view.h"
#include "ui/spinner.h"
#include "ui/tambelio_theme.h"
#include "ui/text_style.h"
#include "ui/title_bar.h"
#include "ui/unreadable_stays.h"

namespace tambelio {

namespace {

// Ties a preset to its chip text and to the object name of its chip.
struct PresetChoice {
    PeriodPreset preset;
    const char16_t* label;
    const char* key;
};

// The order here is the order of the chips, and syncPresetChips() pairs entry i with chip i, so
// chips must be created from this table alone and in this order.
constexpr std::array<PresetChoice, 5> kPresets{{
    {PeriodPreset::today, u"Aujourd'hui", "preset-today"},
    {PeriodPreset::yesterday, u"Hier", "preset-yesterday"},
    {PeriodPreset::week, u"7 jours", "preset-week"},
    {PeriodPreset::month, u"Ce mois", "preset-month"},
    {PeriodPreset::custom, u"Période…", "preset-custom"},
}};

// The key identifies the dropdown item and is matched again when an item is chosen, so keys must
// stay distinct.
struct StatusChoice {
    StatusFilter status;
    const char16_t* label;
    const char* key;
};

constexpr std::array<StatusChoice, 3> kStatuses{{
    {StatusFilter::all, u"Entrés et sortis", "all"},
    {StatusFilter::inside, u"Encore présents", "inside"},
    {StatusFilter::exited, u"Sortis", "exited"},
}};

// The first day a range can start on.
constexpr int kEarliestYear = 2024;

// Key of the entry for all vehicles, selected by buildTypes() whenever the filter holds no type.
const QString kAllTypes = QStringLiteral("");

}  // namespace

// Builds the widgets, connects them and ends with rebuild(), which fills the type list and does
// the first read: m_loadedRevision starts at -1, so any other revision counts as new. The model,
// list and dropdowns must exist by then, because the read ends in showList().
HistoryScreen::HistoryScreen(AppController& controller, QWidget* parent)
    : Page(parent), m_controller(controller), m_unreadable(new UnreadableStays(this)) {
    setObjectName(QStringLiteral("history-screen"));

    auto* title = new TitleBar(QStringLiteral("Historique"), this);
    m_exportButton = makeIconButton(icons::kShare, QStringLiteral("Exporter"),
                                    QStringLiteral("history-export"), title);
    m_exportSpinner = new Spinner(QColor::fromRgb(colors::kBrandNavy), title);
    m_exportSpinner->setObjectName(QStringLiteral("history-export-spinner"));
    m_exportSpinner->setFixedSize(40, 40);
    m_exportSpinner->hide();
    m_exportProgress =
        styledLabel(QString(), 14, QFont::DemiBold, QColor::fromRgb(colors::kBrandNavy), title,
                    QStringLiteral("history-export-progress"));
    // Progress and spinner stay hidden until setExporting(true) swaps them for the button.
    m_exportProgress->hide();
    title->addAction(m_exportProgress);
    title->addAction(m_exportSpinner);
    title->addAction(m_exportButton);
    m_exportMenu = new QMenu(this);
    m_exportMenu->setObjectName(QStringLiteral("history-export-menu"));
    QAction* pdf =
        m_exportMenu->addAction(glyphIcon(icons::kPictureAsPdf, QColor::fromRgb(colors::kDanger)),
                                QStringLiteral("Exporter en PDF"));
    pdf->setObjectName(QStringLiteral("export-pdf"));
    QAction* xlsx =
        m_exportMenu->addAction(glyphIcon(icons::kTableChart, QColor::fromRgb(colors::kSuccess)),
                                QStringLiteral("Exporter en Excel"));
    xlsx->setObjectName(QStringLiteral("export-xlsx"));
    // exportAs() is a coroutine and a slot cannot await it, so the task is detached and the menu
    // action returns without waiting for the file.
    connect(pdf, &QAction::triggered, this,
            guarded([this] { detach(exportAs(QStringLiteral("pdf"))); }));
    connect(xlsx, &QAction::triggered, this,
            guarded([this] { detach(exportAs(QStringLiteral("xlsx"))); }));
    connect(m_exportButton, &QToolButton::clicked, this, guarded([this] { showExportMenu(); }));

    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("history-search"));
    m_search->setPlaceholderText(QStringLiteral("Rechercher une plaque ou un ticket"));
    m_search->setInputMethodHints(Qt::ImhPreferUppercase | Qt::ImhNoPredictiveText);
    m_search->addAction(glyphIcon(icons::kSearch, QColor::fromRgb(colors::kNeutral)),
                        QLineEdit::LeadingPosition);
    QAction* go =
        m_search->addAction(glyphIcon(icons::kArrowForward, QColor::fromRgb(colors::kBrandNavy)),
                            QLineEdit::TrailingPosition);
    go->setObjectName(QStringLiteral("history-search-go"));
    go->setToolTip(QStringLiteral("Rechercher"));
    connect(go, &QAction::triggered, this, guarded([this] { applySearch(); }));
    connect(m_search, &QLineEdit::returnPressed, this, guarded([this] { applySearch(); }));
    // Other typing waits for Enter; emptying the field shows everything again at once.
    connect(m_search, &QLineEdit::textEdited, this, guarded([this](const QString& text) {
                // textEdited is emitted for the user's edits only, so a setText() from code does
                // not start a search.
                if (text.isEmpty()) {
                    applySearch();
                }
            }));

    auto* presets = new ChipStrip(QStringLiteral("history-presets"), this);
    for (const PresetChoice& choice : kPresets) {
        auto* chip = new QPushButton(QString::fromUtf16(choice.label));
        chip->setObjectName(QLatin1String(choice.key));
        // A click toggles a checkable button by itself, so pressing the selected chip would
        // uncheck it. syncPresetChips(), called on every path of setPreset(), puts the marks back
        // in line with m_preset.
        chip->setCheckable(true);
        chip->setProperty("chip", true);
        chip->setCursor(Qt::PointingHandCursor);
        connect(chip, &QPushButton::clicked, this,
                guarded([this, preset = choice.preset] { detach(setPreset(preset)); }));
        presets->append(chip);
        m_presetChips.push_back(chip);
    }

    m_typeChoice = new Dropdown(this);
    m_typeChoice->setObjectName(QStringLiteral("history-type"));
    connect(m_typeChoice, &Dropdown::chosen, this, guarded([this](const QString& key) {
                std::optional<VehicleType> type;
                // The key is looked up among the types offered now. When none matches, type stays
                // empty and the type filter is removed below.
                for (VehicleType offered : m_types) {
                    if (code(offered) == key) {
                        type = offered;
                    }
                }
                // In copyWith() an empty argument leaves a field as it is, so an empty type cannot
                // ask for its removal. The trailing true does that for the choice of all vehicles.
                update(type ? filter().copyWith({}, {}, type)
                            : filter().copyWith({}, {}, {}, {}, {}, true));
            }));
    m_statusChoice = new Dropdown(this);
    m_statusChoice->setObjectName(QStringLiteral("history-status"));
    std::vector<Dropdown::Item> statuses;
    for (const StatusChoice& choice : kStatuses) {
        statuses.emplace_back(QLatin1String(choice.key), QString::fromUtf16(choice.label));
    }
    m_statusChoice->setItems(statuses);
    connect(m_statusChoice, &Dropdown::chosen, this, guarded([this](const QString& key) {
                // A key found in the table sets the status and reloads; an unknown one changes
                // nothing.
                for (const StatusChoice& choice : kStatuses) {
                    if (key == QLatin1String(choice.key)) {
                        update(filter().copyWith({}, {}, {}, choice.status));
                    }
                }
            }));

    m_summary = new HistorySummary(this);

    m_model = new SessionListModel(this);
    m_model->setGroupedByDay(true);
    m_list = new SessionListView(this);
    m_list->setObjectName(QStringLiteral("history-list"));
    m_list->setModel(m_model);
    m_list->rowDelegate()->setMargins(QMargins(16, 4, 16, 16));
    m_list->rowDelegate()->setDividerIndent(68);
    connect(m_list, &SessionListView::sessionChosen, this,
            guarded([this](const QModelIndex& index) {
                // Grouping by day puts rows in the model that are not stays, and those must not
                // open a sheet.
                if (m_model->isStay(index.row())) {
                    openSheet(m_model->session(index.row()));
                }
            }));
    m_states = new ListStates(m_list, QStringLiteral("history"));
    auto* pull = new PullToRefresh(m_list);
    connect(pull, &PullToRefresh::refreshRequested, this, guarded([this] { load(); }));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(title);
    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(16, 4, 16, 10);
    searchRow->addWidget(m_search);
    layout->addLayout(searchRow);
    layout->addWidget(presets);
    auto* choiceRow = new QHBoxLayout;
    choiceRow->setContentsMargins(16, 10, 16, 0);
    choiceRow->setSpacing(10);
    choiceRow->addWidget(m_typeChoice, 1);
    choiceRow->addWidget(m_statusChoice, 1);
    layout->addLayout(choiceRow);
    auto* summaryRow = new QHBoxLayout;
    summaryRow->setContentsMargins(16, 12, 16, 0);
    summaryRow->addWidget(m_summary);
    layout->addLayout(summaryRow);
    layout->addWidget(m_list, 1);

    auto* refresh = new QShortcut(QKeySequence(Qt::Key_F5), this);
    // F5 reloads only while the focus is on this page or on a widget inside it, so other pages can
    // use the key too.
    refresh->setContext(Qt::WidgetWithChildrenShortcut);
    connect(refresh, &QShortcut::activated, this, guarded([this] { load(); }));

    // The type list follows the parking; the stays follow every stored change.
    connect(&m_controller, &AppController::parkingsChanged, this, guarded([this] { rebuild(); }));
    connect(&m_controller, &AppController::revisionChanged, this, guarded([this] { rebuild(); }));
    // m_preset starts at today, as does the filter made on first use, so the chip marked here
    // agrees with the first list.
    syncPresetChips();
    rebuild();
}

QString HistoryScreen::presetLabel(PeriodPreset preset) {
    for (const PresetChoice& choice : kPresets) {
        if (choice.preset == preset) {
            return QString::fromUtf16(choice.label);
        }
    }
    // Reached only for a preset that has no entry in the table.
    return {};
}

// Both days returned are included in the period. With now on 14/03/2025, yesterday gives 13/03
// twice, week gives 08/03 to 14/03 and month gives 01/03 to 14/03.
std::pair<LocalDateTime, LocalDateTime> HistoryScreen::presetDays(PeriodPreset preset,
                                                                  const LocalDateTime& now) {
    const LocalDateTime today = now.startOfDay();
    switch (preset) {
        case PeriodPreset::yesterday:
            return {today.addDays(-1), today.addDays(-1)};
        case PeriodPreset::week:
            // Six days back plus today makes the seven days of the label.
            return {today.addDays(-6), today};
        case PeriodPreset::month:
            return {LocalDateTime::fromParts(today.year(), today.month(), 1), today};
        // Custom has no days of its own here and falls back to today; setPreset() takes them from
        // the picker instead.
        case PeriodPreset::today:
        case PeriodPreset::custom:
            break;
    }
    return {today, today};
}

// The dates are compared as formatted text, so a single day shows one date although its filter
// runs from the start to the end of that day.
QString HistoryScreen::periodLabel(const HistoryFilter& filter) {
    const QString first = formatDate(filter.from);
    const QString last = formatDate(filter.to);
    return first == last ? first : first + QStringLiteral(" → ") + last;
}

// Not const, because the first call creates the filter. From then on the stored one is returned,
// and its dates do not move with the clock.
const HistoryFilter& HistoryScreen::filter() {
    if (!m_filter) {
        m_filter = HistoryFilter::today(m_controller.clock()());
    }
    return *m_filter;
}

// The clock is read once, so every date worked out below comes from the same moment, even if the
// picker stays open for long.
QCoro::Task<void> HistoryScreen::setPreset(PeriodPreset preset) {
    std::pair<LocalDateTime, LocalDateTime> days;
    const LocalDateTime now = m_controller.clock()();
    if (preset == PeriodPreset::custom) {
        // The chip shows the choice only once a range is chosen.
        syncPresetChips();
        const QDate today = now.date();
        const DateRange current{filter().from.date(), filter().to.date()};
        // The page can be destroyed while the picker is open. Members may be touched after the
        // co_await only once this pointer has been checked.
        QPointer<HistoryScreen> self(this);
        const std::optional<DateRange> range =
            co_await pickDateRange(this, current, QDate(kEarliestYear, 1, 1), today);
        // A dismissed picker leaves the filter, the preset and the rows alone. The chips were
        // already reset before it opened.
        if (!self || !range) {
            co_return;
        }
        days = {
            LocalDateTime::fromParts(range->first.year(), range->first.month(), range->first.day()),
            LocalDateTime::fromParts(range->last.year(), range->last.month(), range->last.day())};
    } else {
        days = presetDays(preset, now);
    }
    // Set only now that the days are known, so m_preset and the filter change together.
    m_preset = preset;
    syncPresetChips();
    // The range runs from the start of the first day to the end of the last, so a one-day period
    // still covers the whole day.
    update(filter().copyWith(days.first.startOfDay(), HistoryFilter::dayEnd(days.second)));
}

// The single way to change the filter. Callers pass a changed copy of filter(), so the fields they
// do not name carry over.
void HistoryScreen::update(const HistoryFilter& filter) {
    m_filter = filter;
    // Rows of the old filter must not stand under the new period. Without rows, load() also shows
    // a failure in the list itself and not only in the message bar.
    m_sessions.reset();
    showList();
    load();
}

// The results go into locals first and reach the members only after the read succeeded, so an
// exception leaves the rows shown before untouched. With no store the list is simply empty.
void HistoryScreen::load() {
    std::vector<ParkingSession> sessions;
    QStringList unreadable;
    bool cut = false;
    try {
        if (ParkSessionStore* store = m_controller.sessions()) {
            sessions = store->history(filter(), kLimit, &unreadable, &cut);
        }
    } catch (const std::exception& error) {
        // What was on screen decides how a failure is told: existing rows are kept and a message
        // is shown, otherwise the list itself carries the reason.
        if (m_sessions) {
            // The stays shown so far stay; pulling again retries.
            showMessage(this, errorText(error), MessageKind::failure);
        } else {
            // Nothing to show: the list says why instead of reading as an empty period.
            m_loadError = errorText(error);
            // An empty list ends the loading state. It also makes a failed retry take the branch
            // above, with m_loadError still set and its text still in the list.
            m_sessions.emplace();
            m_cut = false;
        }
        showList();
        return;
    }
    // A successful read clears the earlier failure, which showList() would otherwise put before
    // the new rows.
    m_loadError.reset();
    m_sessions = std::move(sessions);
    m_cut = cut;
    showList();
    m_unreadable->report(unreadable);
}

// Both controller signals lead here. Comparing revisions means that two signals for one change
// read the store once, and that a change of parkings alone only refreshes the type list.
void HistoryScreen::rebuild() {
    buildTypes();
    if (m_controller.revision() != m_loadedRevision) {
        // Noted before the read, so a failed load is not repeated by the next signal with the same
        // revision. Pulling down or F5 tries again.
        m_loadedRevision = m_controller.revision();
        load();
    }
}

void HistoryScreen::buildTypes() {
    const auto& parking = m_controller.activeParking();
    std::vector<VehicleType> types = parking ? parking->vehicles : std::vector<VehicleType>{};
    // An unchanged list is left alone. The count matters on the first call: without a parking both
    // type lists are empty and equal, yet the dropdown still needs its entry for all vehicles.
    if (types == m_types && m_typeChoice->count() > 0) {
        return;
    }
    m_types = std::move(types);
    std::vector<Dropdown::Item> items{{kAllTypes, QStringLiteral("Tous les véhicules")}};
    for (VehicleType type : m_types) {
        items.emplace_back(code(type), label(type));
    }
    m_typeChoice->setItems(items);
    // The items were just replaced, so the type held by the filter is selected again.
    m_typeChoice->setValue(filter().vehicleType ? code(*filter().vehicleType) : kAllTypes);
}

// setChecked() does not emit clicked, so marking the chips here does not call setPreset() again.
void HistoryScreen::syncPresetChips() {
    for (std::size_t i = 0; i < kPresets.size(); ++i) {
        m_presetChips[i]->setChecked(kPresets[i].preset == m_preset);
    }
}

void HistoryScreen::applySearch() {
    update(filter().copyWith({}, {}, {}, {}, m_search->text()));
}

// Draws everything from the members and reads nothing from the store, so it can be called in any
// state: loading, failed, empty or filled.
void HistoryScreen::showList() {
    const HistoryFilter& shown = filter();
    m_states->setLoading(!m_sessions);
    const std::vector<ParkingSession> none;
    // Both branches are existing vectors, so the reference binds without copying the stays. The
    // empty one is declared outside the expression because it has to outlive the reference.
    const std::vector<ParkingSession>& rows = m_sessions ? *m_sessions : none;
    Money total = 0;
    for (const ParkingSession& stay : rows) {
        // The sum stops at the limit of the type instead of overflowing. It covers the listed rows
        // only, as does the count, so both stand for at most kLimit stays when the list is cut.
        total = saturatingAdd(total, stay.amount());
    }
    m_summary->setFigures(periodLabel(shown), static_cast<qint64>(rows.size()), total);
    // The 500 is written out in the text and has to change together with kLimit.
    m_model->setNote(m_cut ? QStringLiteral("500 premières entrées affichées\u00A0: réduisez la "
                                            "période pour tout voir.")
                           : QString());
    m_model->setSessions(rows, m_controller.clock()());

    // Comes before the empty state, because a failed first load leaves an empty list that would
    // otherwise read as a period without stays.
    if (m_loadError) {
        m_states->setFailure(*m_loadError);
        return;
    }
    QString emptyTitle;
    // While loading, rows is empty too, so m_sessions is checked to keep the notice away until a
    // read has finished.
    if (m_sessions && rows.empty()) {
        emptyTitle = shown.query.isEmpty() ? QStringLiteral("Aucune entrée sur cette période")
                                           : QStringLiteral("Aucun résultat pour «\u00A0") +
                                                 shown.query + QStringLiteral("\u00A0»");
    }
    // An empty title means there is nothing to announce, either because rows are shown or because
    // they are still being read.
    if (emptyTitle.isEmpty()) {
        m_states->setEmpty(nullptr);
    } else if (m_states->empty() == nullptr || m_states->empty()->title() != emptyTitle) {
        // A new notice is made only when its title differs, so reloading the same empty period
        // keeps the widget. The title holds the query, so another search without results replaces
        // it.
        m_states->setEmpty(
            shown.query.isEmpty()
                ? new EmptyState(icons::kEventBusy, emptyTitle)
                : new EmptyState(icons::kSearchOff, emptyTitle,
                                 QStringLiteral("La recherche porte sur la période choisie.")));
    }
}

void HistoryScreen::setExporting(bool exporting) {
    m_exporting = exporting;
    m_exportButton->setVisible(!exporting);
    m_exportSpinner->setVisible(exporting);
    m_exportProgress->setVisible(exporting);
    // The label keeps its last text while hidden, so a second export would begin with the
    // percentage of the first.
    if (exporting) {
        showExportProgress(0);
    }
    emit exportingChanged(exporting);
}

void HistoryScreen::showExportProgress(int percent) {
    // U+202F is a narrow no-break space, which keeps the number and the sign on one line. A value
    // of 45 reads 45, the space, then the percent sign.
    m_exportProgress->setText(QString::number(percent) + QChar(0x202F) + u'%');
    m_exportProgress->setAccessibleName(QStringLiteral("Export\u00A0: %1\u00A0%").arg(percent));
}

// Opens the menu under the button with their right edges aligned. If the button's lower right
// corner is at x 400 and the menu is 180 wide, it opens at x 220. The size hint is used because a
// menu not yet shown has no final size.
void HistoryScreen::showExportMenu() {
    const QSize size = m_exportMenu->sizeHint();
    const QPoint corner =
        m_exportButton->mapToGlobal(QPoint(m_exportButton->width(), m_exportButton->height()));
    m_exportMenu->popup(corner - QPoint(size.width(), 0));
}

// The format is taken by value, since the coroutine goes on after the caller's argument is gone.
QCoro::Task<void> HistoryScreen::exportAs(QString format) {
    // One export at a time. The button is hidden meanwhile, but a direct call or a menu still open
    // can also get here.
    if (m_exporting) {
        co_return;
    }
    QPointer<HistoryScreen> self(this);
    // Copied before the first suspension. The user can change the period while the file is built,
    // and both its content and its name must follow the same filter.
    const HistoryFilter shown = filter();
    const std::optional<Parking> parking = m_controller.activeParking();
    const ParkSessionStore* store = m_controller.sessions();
    const LocalDateTime now = m_controller.clock()();
    setExporting(true);
    QString saved;
    QString failure;
    QStringList unreadable;
    try {
        // Thrown inside the try, so a missing parking takes the same way out as a failed build or
        // save, and the spinner is removed at the end.
        if (!parking || store == nullptr) {
            throw UserError(QStringLiteral("aucun parking actif"));
        }
        const bool pdf = format == u"pdf";
        QCoro::Task<HistoryExport> building = exportHistoryInBackground(
            QString::fromStdString(store->database().getFilename()), *parking, shown, now, pdf,
            this, [this](int percent) { showExportProgress(percent); });
        const HistoryExport built = co_await std::move(building);
        // Kept outside the try block, because the message after saving has to name the stays that
        // were left out.
        unreadable = built.unreadable;
        // Saved even if the page went meanwhile: the owner asked for the file.
        saved = co_await shareExport(
            exportFileName(parking->name, shown, format), built.bytes,
            pdf ? QStringLiteral("application/pdf")
                : QStringLiteral(
                      "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"));
    } catch (const std::exception& error) {
        // Only the text is kept here, so success and failure both go through the page check and
        // the reset below.
        failure = errorText(error);
    }
    // With the page gone there is no widget left to update, and the file has already been dealt
    // with above.
    if (!self) {
        co_return;
    }
    // Three outcomes: saved with stays left out, saved whole, or failed. The first uses the
    // failure look and twice the default time, as it has two things to tell.
    if (failure.isEmpty() && !unreadable.isEmpty()) {
        // Saved, but not whole: nobody must take it for the whole period.
        showMessage(this,
                    QStringLiteral("Enregistré\u00A0: ") + saved + u'\n' +
                        UnreadableStays::leftOutOfFile(unreadable),
                    MessageKind::failure, 2 * MessageBar::kDefaultMs);
    } else if (failure.isEmpty()) {
        showMessage(this, QStringLiteral("Enregistré\u00A0: ") + saved, MessageKind::success);
    } else {
        showMessage(this, QStringLiteral("Export impossible\u00A0: ") + failure,
                    MessageKind::failure);
    }
    // Reached after each outcome while the page exists; it brings the button back and lets the
    // next export start.
    setExporting(false);
}

// The sheet runs as its own detached task, so the click handler returns while it is open.
void HistoryScreen::openSheet(const ParkingSession& session) {
    auto task = showSessionSheet(this, m_controller, session);
    detach(std::move(task));
}

}  // namespace tambelio
