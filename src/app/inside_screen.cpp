/*
 * Shows the stays without an exit as a list narrowed by type, search and order. load reads the
 * stays of every type into m_sessions, and showList derives the title's count, the rows and the
 * loading, failure or empty state from them. Typing and sorting only change a setting and draw
 * again; a change of chip first compares the store's mark with the one kept at the last load. The
 * controller's signals lead to rebuild, which refreshes the chips and loads when the revision
 * moved. The constructor calls rebuild last because it needs the chip strip, the model and the
 * list states.
 */
#include "app/inside_screen.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <chrono>
#include <iterator>

#include "app/session_sheet.h"
#include "core/app_controller.h"
#include "core/error_hooks.h"
#include "core/errors.h"
#include "core/park_session_store.h"
#include "ui/chip_strip.h"
#include "ui/empty_state.h"
#include "ui/icons.h"
#include "ui/list_states.h"
#include "ui/message_bar.h"
#include "ui/pull_to_refresh.h"
#include "ui/session_list_model.h"
#include "ui/session_list_view.h"
#include "ui/tambelio_theme.h"
#include "ui/title_bar.h"
#include "ui/unreadable_stays.h"

namespace tambelio {

namespace {

// Stays entered this long ago or more show their entry date on their row.
constexpr auto kDatedAfter = std::chrono::hours(20);

struct SortChoice {
    InsideSort sort;
    const char16_t* text;
    const char* key;
};

// The menu's actions are created in this order and setSort finds them again by position, so
// nothing else may be added to the menu ahead of them. The key becomes the action's object name.
constexpr std::array<SortChoice, 3> kSortChoices{{
    {InsideSort::oldest, u"Les plus anciens d'abord", "sort-oldest"},
    {InsideSort::newest, u"Les plus récents d'abord", "sort-newest"},
    {InsideSort::plate, u"Par plaque", "sort-plate"},
}};

QString withoutSpaces(QString text) {
    return text.remove(u' ');
}

}  // namespace

InsideScreen::InsideScreen(AppController& controller, QWidget* parent)
    : Page(parent), m_controller(controller), m_unreadable(new UnreadableStays(this)) {
    setObjectName(QStringLiteral("inside-screen"));

    m_title = new TitleBar(QString(), this);
    m_sortButton = makeIconButton(icons::kSort, QStringLiteral("Trier"),
                                  QStringLiteral("inside-sort"), m_title);
    m_title->addAction(m_sortButton);
    m_sortMenu = new QMenu(this);
    m_sortMenu->setObjectName(QStringLiteral("inside-sort-menu"));
    auto* choices = new QActionGroup(m_sortMenu);
    choices->setExclusive(true);
    for (const SortChoice& choice : kSortChoices) {
        QAction* action = m_sortMenu->addAction(QString::fromUtf16(choice.text));
        action->setObjectName(QLatin1String(choice.key));
        action->setCheckable(true);
        action->setChecked(choice.sort == m_sort);
        choices->addAction(action);
        connect(action, &QAction::triggered, this,
                guarded([this, sort = choice.sort] { setSort(sort); }));
    }
    connect(m_sortButton, &QToolButton::clicked, this, guarded([this] { showSortMenu(); }));

    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("inside-search"));
    m_search->setPlaceholderText(QStringLiteral("Plaque ou n° de ticket"));
    m_search->addAction(glyphIcon(icons::kSearch, QColor::fromRgb(colors::kNeutral)),
                        QLineEdit::LeadingPosition);
    connect(m_search, &QLineEdit::textChanged, this, guarded([this](const QString& text) {
                m_query = text;
                showList();
            }));

    m_chipStrip = new ChipStrip(QStringLiteral("inside-chips"), this);

    m_model = new SessionListModel(this);
    m_model->setDatedAfter(kDatedAfter);
    m_list = new SessionListView(this);
    m_list->setObjectName(QStringLiteral("inside-list"));
    m_list->setModel(m_model);
    m_list->rowDelegate()->setMargins(QMargins(16, 4, 16, 16));
    m_list->rowDelegate()->setDividerIndent(68);
    connect(
        m_list, &SessionListView::sessionChosen, this,
        guarded([this](const QModelIndex& index) { openSheet(m_model->session(index.row())); }));
    m_states = new ListStates(m_list, QStringLiteral("inside"));
    auto* pull = new PullToRefresh(m_list);
    connect(pull, &PullToRefresh::refreshRequested, this, guarded([this] { load(); }));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_title);
    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(16, 4, 16, 10);
    searchRow->addWidget(m_search);
    layout->addLayout(searchRow);
    layout->addWidget(m_chipStrip);
    layout->addSpacing(10);
    layout->addWidget(m_list, 1);

    auto* refresh = new QShortcut(QKeySequence(Qt::Key_F5), this);
    // F5 acts while the focus is on this screen or one of its children; the default context would
    // answer for the whole window.
    refresh->setContext(Qt::WidgetWithChildrenShortcut);
    connect(refresh, &QShortcut::activated, this, guarded([this] { load(); }));

    // The chips follow the parking, the list the stored stays; the figures are not shown here.
    connect(&m_controller, &AppController::parkingsChanged, this, guarded([this] { rebuild(); }));
    // When both signals come for one change, the first rebuild records the revision it loaded and
    // the second finds nothing to read.
    connect(&m_controller, &AppController::revisionChanged, this, guarded([this] { rebuild(); }));
    rebuild();
}

// Gives a copy that the caller may sort or shrink without touching m_sessions. It is also empty
// before the first load, so code that must tell "not loaded" from "nobody inside" has to look at
// m_sessions itself.
std::vector<ParkingSession> InsideScreen::ofChosenType() const {
    if (!m_sessions || !m_vehicleFilter) {
        return m_sessions.value_or(std::vector<ParkingSession>{});
    }
    std::vector<ParkingSession> out;
    std::copy_if(m_sessions->begin(), m_sessions->end(), std::back_inserter(out),
                 [this](const ParkingSession& s) { return s.vehicleType == *m_vehicleFilter; });
    return out;
}

std::vector<ParkingSession> InsideScreen::visible() const {
    return visible(ofChosenType(), m_query, m_sort);
}

std::vector<ParkingSession> InsideScreen::visible(std::vector<ParkingSession> sessions,
                                                  const QString& query, InsideSort sort) {
    // A query "ab 12" becomes "AB12" and finds the plate "AB 1234", whose spaces are dropped for
    // the comparison too. Only the query is put in capitals; plates and ticket numbers are
    // compared as stored. A query made of spaces becomes empty and keeps every stay.
    const QString q = withoutSpaces(query.toUpper());
    if (!q.isEmpty()) {
        std::erase_if(sessions, [&q](const ParkingSession& s) {
            return !withoutSpaces(s.licensePlate).contains(q) && !s.ticketNumber.contains(q);
        });
    }
    const auto before = [sort](const ParkingSession& a, const ParkingSession& b) {
        switch (sort) {
            case InsideSort::oldest:
                return a.enteredAt < b.enteredAt;
            case InsideSort::newest:
                return b.enteredAt < a.enteredAt;
            case InsideSort::plate:
                return a.licensePlate < b.licensePlate;
        }
        return false;
    };
    // The store gives them oldest first: mostly there is nothing to move.
    if (!std::is_sorted(sessions.begin(), sessions.end(), before)) {
        // Stable, so that stays with the same entry time or plate keep the order they came in.
        std::stable_sort(sessions.begin(), sessions.end(), before);
    }
    return sessions;
}

void InsideScreen::setVehicleFilter(std::optional<VehicleType> type) {
    if (type == m_vehicleFilter) {
        // A click flips a checkable chip before this runs, so clicking the chosen chip has just
        // unchecked it; syncChips checks it again.
        syncChips();
        return;
    }
    m_vehicleFilter = type;
    syncChips();
    reloadIfChanged();
}

void InsideScreen::reloadIfChanged() {
    // The chip filters the stays loaded for every type; the store is read again only when
    // its stays inside changed since.
    try {
        ParkSessionStore* store = m_controller.sessions();
        if (store != nullptr && m_sessions && store->insideMark() == m_loadedMark) {
            showList();
            return;
        }
    } catch (const std::exception&) {
        // The full read below tells what went wrong.
    }
    // Reached when there is no store, when nothing is loaded yet, when the mark differs, or when
    // it could not be read.
    load();
}

void InsideScreen::setSort(InsideSort sort) {
    m_sort = sort;
    const auto actions = m_sortMenu->actions();
    for (std::size_t i = 0; i < kSortChoices.size(); ++i) {
        actions[static_cast<qsizetype>(i)]->setChecked(kSortChoices[i].sort == sort);
    }
    showList();
}

void InsideScreen::load() {
    std::vector<ParkingSession> sessions;
    QStringList unreadable;
    ParkSessionStore::InsideMark mark;
    try {
        if (ParkSessionStore* store = m_controller.sessions()) {
            // The mark is read before the stays. A change between the two reads then leaves an old
            // mark beside new stays, which costs one more read later; the other order could pair a
            // new mark with old stays and hide the change.
            mark = store->insideMark();
            sessions = store->inside(std::nullopt, &unreadable);
        }
    } catch (const std::exception& error) {
        if (m_sessions) {
            // The stays shown so far stay; pulling again retries.
            showMessage(this, errorText(error), MessageKind::failure);
        } else {
            // Nothing to show: the list says why instead of turning on.
            m_loadError = errorText(error);
        }
        showList();
        return;
    }
    m_loadError.reset();
    // Without a store, both values still have their defaults: the list then counts as loaded and
    // empty, not as loading.
    m_sessions = std::move(sessions);
    m_loadedMark = mark;
    showList();
    m_unreadable->report(unreadable);
}

void InsideScreen::rebuild() {
    // The chips come first because buildChips may reset m_loadedRevision, which the comparison
    // below has to see.
    buildChips();
    if (m_controller.revision() != m_loadedRevision) {
        // Recorded before the load, so a read that fails is not repeated by the next signal for
        // the same revision; F5 or pulling the list tries again.
        m_loadedRevision = m_controller.revision();
        load();
    }
}

void InsideScreen::buildChips() {
    const auto& parking = m_controller.activeParking();
    std::vector<VehicleType> types = parking ? parking->vehicles : std::vector<VehicleType>{};
    // The check for no chips matters on the first call: without a parking, types equals the still
    // empty m_chipTypes, yet "Tous" must be built because syncChips reads m_chips.front().
    if (!m_chips.empty() && types == m_chipTypes) {
        return;
    }
    for (QPushButton* chip : m_chips) {
        delete chip;
    }
    m_chips.clear();
    m_chipTypes = std::move(types);

    auto addChip = [this](QPushButton* chip, std::optional<VehicleType> type) {
        chip->setCheckable(true);
        chip->setProperty("chip", true);
        chip->setCursor(Qt::PointingHandCursor);
        connect(chip, &QPushButton::clicked, this,
                guarded([this, type] { setVehicleFilter(type); }));
        m_chipStrip->append(chip);
        m_chips.push_back(chip);
    };
    auto* all = new QPushButton(QStringLiteral("Tous"));
    all->setObjectName(QStringLiteral("chip-all"));
    // Added first, so that chip i + 1 belongs to m_chipTypes[i], as syncChips expects: with the
    // types moto and velo, positions 0, 1 and 2 hold "Tous", moto and velo.
    addChip(all, std::nullopt);
    for (VehicleType type : m_chipTypes) {
        auto* chip = new QPushButton(label(type));
        chip->setObjectName(QStringLiteral("chip-") + code(type).toLower());
        chip->setProperty("vehicle", code(type).toLower());
        chip->setIcon(glyphIcon(vehicleIcon(type), vehicleColor(type), Qt::white));
        chip->setIconSize(QSize(18, 18));
        addChip(chip, type);
    }
    // A type the parking no longer offers has no chip left to show it selected.
    if (m_vehicleFilter &&
        std::find(m_chipTypes.begin(), m_chipTypes.end(), *m_vehicleFilter) == m_chipTypes.end()) {
        m_vehicleFilter.reset();
        // Makes rebuild load right after this. If revision 7 is loaded and still current, 7 now
        // differs from -1, and the list is drawn again without the dropped filter.
        m_loadedRevision = -1;
    }
    syncChips();
}

void InsideScreen::syncChips() {
    m_chips.front()->setChecked(!m_vehicleFilter);
    for (std::size_t i = 0; i < m_chipTypes.size(); ++i) {
        m_chips[i + 1]->setChecked(m_vehicleFilter == m_chipTypes[i]);
    }
}

// m_sessions and m_loadError decide the state together: neither set means loading, an error
// without stays is a failure, and stays once loaded remain on screen even when a later load fails.
void InsideScreen::showList() {
    std::vector<ParkingSession> ofType = ofChosenType();
    // The count ignores the search.
    m_title->setTitle(QStringLiteral("Au parking · %1").arg(static_cast<qsizetype>(ofType.size())));
    m_states->setLoading(!m_sessions && !m_loadError);
    // ofType is moved away here, so the title has to take its count before this.
    std::vector<ParkingSession> rows = visible(std::move(ofType), m_query, m_sort);
    const bool empty = rows.empty();
    m_model->setSessions(std::move(rows), m_controller.clock()());
    if (m_loadError && !m_sessions) {
        m_states->setFailure(*m_loadError);
    } else if (!empty || !m_sessions) {
        m_states->setEmpty(nullptr);
    } else if (m_states->empty() == nullptr ||
               m_states->empty()->title() != QStringLiteral("Aucun véhicule au parking")) {
        // Built only when this state is not already up, so that typing in the search does not
        // replace the widget at each key.
        m_states->setEmpty(new EmptyState(icons::kLocalParking,
                                          QStringLiteral("Aucun véhicule au parking"),
                                          QStringLiteral("Tous les véhicules sont sortis.")));
    }
}

void InsideScreen::showSortMenu() {
    const QSize size = m_sortMenu->sizeHint();
    // The menu's right edge is lined up with the button's: for a lower right corner at x 1000 and
    // a menu 200 wide, it opens at x 800.
    const QPoint corner =
        m_sortButton->mapToGlobal(QPoint(m_sortButton->width(), m_sortButton->height()));
    m_sortMenu->popup(corner - QPoint(size.width(), 0));
}

void InsideScreen::openSheet(const ParkingSession& session) {
    auto task = showSessionSheet(this, m_controller, session);
    detach(std::move(task));
}

}  // namespace tambelio
