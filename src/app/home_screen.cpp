/*
 * Builds the home page of the active parking and keeps it current: header, notices, a tile for
 * each accepted vehicle type, the recent stays, and a scan button held outside the scroll area.
 * The constructor builds the widgets once, then signals from the controller, the printer and the
 * backup service each update their own part. Whatever changes the height above the tiles ends in
 * arrange(), which shares the remaining height among them. Taps start coroutines that push another
 * page or a sheet and resume when it closes; after an entry or a scan they call the controller's
 * changed(), so that the stays just stored show up here.
 */
#include "app/home_screen.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <chrono>

#include "app/backup_screen.h"
#include "app/home_header.h"
#include "app/session_sheet.h"
#include "app/vehicle_tile.h"
#include "backup/backup_service.h"
#include "core/app_controller.h"
#include "core/error_hooks.h"
#include "plaque/vehicle_entry_screen.h"
#include "tickets/bluetooth_printer.h"
#include "tickets/printer_settings_screen.h"
#include "tickets/ticket_scan_screen.h"
#include "tickets/ticket_scan_service.h"
#include "ui/animation.h"
#include "ui/bottom_sheet.h"
#include "ui/card_frame.h"
#include "ui/column_scroll.h"
#include "ui/empty_state.h"
#include "ui/icons.h"
#include "ui/message_bar.h"
#include "ui/overlay.h"
#include "ui/page_navigator.h"
#include "ui/pressable_scale.h"
#include "ui/pull_to_refresh.h"
#include "ui/section_label.h"
#include "ui/session_tile.h"
#include "ui/tambelio_theme.h"
#include "ui/tappable_frame.h"
#include "ui/text_style.h"
#include "ui/title_bar.h"
#include "ui/unreadable_stays.h"

namespace tambelio {

namespace {

constexpr int kRecentLimit = 5;
constexpr int kSpacing = 12;
constexpr int kBottomMargin = 16;
constexpr int kScanHeight = 58;
// From this width the latest entries sit beside the actions.
constexpr int kTwoColumnWidth = 880;
// Counted back from the present moment, not from midnight: at 00:10 a list of today alone would
// cover ten minutes, while this one still reaches back to 00:10 two days earlier.
constexpr auto kRecentWindow = std::chrono::hours(48);
// The position handed to m_onNavigate by "Tout voir". It depends on the order of the tabs, so it
// has to move with the history tab.
constexpr int kHistoryTab = 2;

// One row of the parking picker.
QWidget* parkingRow(const Parking& parking, bool active, int index) {
    auto* face = new QWidget;
    auto* row = new QHBoxLayout(face);
    row->setContentsMargins(8, 12, 8, 12);
    row->setSpacing(14);
    auto* icon = new QLabel(glyph(icons::kLocalParking), face);
    icon->setFont(iconFont(24));
    setTextColor(icon, QColor::fromRgb(colors::kBrandNavy));
    row->addWidget(icon);
    auto* name = new QLabel(parking.name, face);
    setTextStyle(name, 16, QFont::Bold, QColor::fromRgb(colors::kInk));
    row->addWidget(name, 1);
    if (active) {
        auto* check = new QLabel(glyph(icons::kCheckCircle), face);
        check->setObjectName(QStringLiteral("parking-active"));
        check->setFont(iconFont(22));
        setTextColor(check, QColor::fromRgb(colors::kSuccess));
        row->addWidget(check);
    }
    auto* tap = new PressableScale(face);
    tap->setObjectName(QStringLiteral("parking-") + parking.id);
    // The index is the row's result: closing the sheet with it gives pickParking() the value it
    // awaits. The sheet is looked up at the tap because the row is built before it is placed in
    // one.
    QObject::connect(tap, &PressableScale::tapped, tap, [tap, index] {
        if (Overlay* sheet = Overlay::of(tap)) {
            sheet->close(index);
        }
    });
    return tap;
}

}  // namespace

HomeScreen::HomeScreen(AppController& controller, std::function<void(int)> onNavigate,
                       QWidget* parent)
    : Page(parent),
      m_controller(controller),
      m_onNavigate(std::move(onNavigate)),
      m_unreadable(new UnreadableStays(this)) {
    // A plain QWidget subclass paints a background from the style sheet only with this attribute
    // set; the "page" property is something a style rule can select on.
    setAttribute(Qt::WA_StyledBackground, true);
    setProperty("page", true);
    // Without a focus policy that accepts clicks and tabs, the page would not take the keyboard
    // back after a click on its background, and F5 would go elsewhere.
    setFocusPolicy(Qt::StrongFocus);
    build();
    // The header follows the parking, the user and the figures itself.
    connect(&controller, &AppController::revisionChanged, this,
            guarded([this] { onRevisionChanged(); }));
    connect(&controller.printer(), &BluetoothThermalPrinter::updated, this,
            guarded([this] { showPrinterWarning(); }));
    // The controller may have no backup service; then nothing is connected, and showDamageNotice()
    // makes the same null test.
    if (BackupService* backups = controller.backups()) {
        connect(backups, &BackupService::updated, this, guarded([this] { showDamageNotice(); }));
    }
    // Whether the damage notice shows depends on the user being an administrator, so a change of
    // user has to evaluate it again even when the backups did not change.
    connect(&controller, &AppController::userChanged, this,
            guarded([this] { showDamageNotice(); }));
    onRevisionChanged();
}

// Called from the constructor before the signals are connected. The order inside matters: the
// notices are filled as soon as their widgets exist, while the scan bar, which arrange() waits
// for, comes last.
void HomeScreen::build() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Without an active parking the page stays empty. The signal handlers still run then, which is
    // why loadRecent(), arrange(), showPrinterWarning() and showDamageNotice() each test a widget
    // pointer before doing anything.
    if (!m_controller.activeParking()) {
        return;
    }
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("home-content"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, kBottomMargin);
    column->setSpacing(kSpacing);

    m_header = new HomeHeader(m_controller, content);
    connect(m_header, &HomeHeader::parkingPickRequested, this,
            guarded([this] { detach(pickParking()); }));
    connect(m_header, &HomeHeader::printerRequested, this,
            guarded([this] { detach(openPrinterSettings()); }));
    column->addWidget(m_header);
    anim::fadeSlideIn(m_header->figures(), QPointF(0, 0.25), anim::duration(400));

    // Narrow, the latest entries follow the tiles; wide, they sit beside them.
    m_columns = new QBoxLayout(QBoxLayout::TopToBottom);
    m_columns->setContentsMargins(16, 0, 16, 0);
    m_columns->setSpacing(kSpacing);
    column->addLayout(m_columns);

    auto* actions = new QWidget(content);
    actions->setObjectName(QStringLiteral("home-actions"));
    auto* actionColumn = new QVBoxLayout(actions);
    actionColumn->setContentsMargins(0, 0, 0, 0);
    actionColumn->setSpacing(kSpacing);
    // The administrator is told first: the data itself is at risk.
    m_damage = new TappableFrame(guarded([this] { detach(openBackups()); }), {0.04f, 0.08f, 14, 14},
                                 actions);
    m_damage->setObjectName(QStringLiteral("home-damage"));
    m_damageText = fillDangerNotice(m_damage, {});
    m_damageText->setObjectName(QStringLiteral("home-damage-text"));
    auto* damageArrow = new QLabel(glyph(icons::kChevronRight), m_damage);
    damageArrow->setFont(iconFont(22));
    setTextColor(damageArrow, QColor::fromRgb(colors::kDangerText));
    // The arrow is appended to the layout fillDangerNotice() put on the frame, so that call must
    // come first, and the cast holds only while that layout is a QHBoxLayout.
    static_cast<QHBoxLayout*>(m_damage->layout())->addWidget(damageArrow, 0, Qt::AlignVCenter);
    m_damage->hide();
    actionColumn->addWidget(m_damage);
    showDamageNotice();
    m_printerWarning = cardFrame(actions);
    m_printerWarning->setObjectName(QStringLiteral("printer-warning"));
    auto* warning = new QHBoxLayout(m_printerWarning);
    warning->setContentsMargins(14, 8, 8, 8);
    warning->setSpacing(12);
    auto* warningIcon = new QLabel(glyph(icons::kPrintDisabled), m_printerWarning);
    warningIcon->setFont(iconFont(24));
    setTextColor(warningIcon, QColor::fromRgb(colors::kWarning));
    warning->addWidget(warningIcon);
    auto* warningText = new QLabel(QStringLiteral("Aucune imprimante choisie"), m_printerWarning);
    setTextStyle(warningText, 14, QFont::DemiBold, QColor::fromRgb(colors::kWarning));
    warning->addWidget(warningText, 1);
    auto* choose = new QPushButton(QStringLiteral("Choisir"), m_printerWarning);
    choose->setObjectName(QStringLiteral("printer-choose"));
    choose->setProperty("variant", "text");
    choose->setCursor(Qt::PointingHandCursor);
    connect(choose, &QPushButton::clicked, this,
            guarded([this] { detach(openPrinterSettings()); }));
    warning->addWidget(choose);
    actionColumn->addWidget(m_printerWarning);
    showPrinterWarning();

    m_entryLabel = new SectionLabel(QStringLiteral("Nouvelle entrée"), nullptr, actions);
    actionColumn->addWidget(m_entryLabel);
    actionColumn->addWidget(buildVehicleGrid());
    actionColumn->addStretch(1);
    m_columns->addWidget(actions, 1);
    m_columns->addWidget(buildRecentSection(), 1);
    column->addStretch(1);

    // The content was created without a parent and is handed over here; the stretch of 1 below
    // gives the scroll area all the height the scan bar leaves.
    m_scroll = columnScroll(content, this);
    m_scroll->setObjectName(QStringLiteral("home-scroll"));
    auto* pull = new PullToRefresh(m_scroll);
    connect(pull, &PullToRefresh::refreshRequested, this, guarded([this] { refresh(); }));
    layout->addWidget(m_scroll, 1);

    // The action of every exit stays in sight above the tab bar, whatever the window's height.
    auto* scanBar = new QWidget(this);
    m_scanBar = scanBar;
    scanBar->setObjectName(QStringLiteral("scan-bar"));
    auto* scanRow = new QHBoxLayout(scanBar);
    scanRow->setContentsMargins(16, 8, 16, 10);
    auto* scan = new QPushButton(QStringLiteral("Scanner un ticket · sortie"), scanBar);
    scan->setObjectName(QStringLiteral("open-scan"));
    scan->setProperty("variant", "amber");
    scan->setIcon(glyphIcon(icons::kQrScanner, QColor::fromRgb(colors::kBrandDark)));
    scan->setIconSize(QSize(24, 24));
    scan->setMinimumHeight(kScanHeight);
    scan->setCursor(Qt::PointingHandCursor);
    connect(scan, &QPushButton::clicked, this, guarded([this] { detach(openScan()); }));
    scanRow->addWidget(scan);
    layout->addWidget(scanBar);
    anim::fadeSlideIn(scan, QPointF(0, 0.3), anim::duration(320), anim::duration(300));
}

// The base class handles the event first; by then width() and height() already hold the new size
// that arrange() computes from.
void HomeScreen::resizeEvent(QResizeEvent* event) {
    Page::resizeEvent(event);
    arrange();
}

void HomeScreen::arrange() {
    // The scan bar is the last widget made of those used here, so once it exists the others do
    // too. This also lets showDamageNotice() and showPrinterWarning() call arrange() while build()
    // is still running.
    if (m_scanBar == nullptr) {
        return;
    }
    // The limit itself counts as wide: at 880 the two sections sit side by side, at 879 they are
    // stacked. Only the direction of the one layout changes, so no widget is rebuilt.
    const bool wide = width() >= kTwoColumnWidth;
    m_columns->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // The figures, the label and every row of tiles inside the page's height: the tiles give
    // up height, down to what a finger still hits.
    const int rows = static_cast<int>((m_tiles.size() + 1) / 2);
    // Two tiles share a row and an odd one gets its own: 5 tiles give (5 + 1) / 2 = 3 rows. With
    // no tiles there is nothing to size, and the division by rows further down must not be
    // reached.
    if (rows == 0) {
        return;
    }
    // isVisibleTo() tells whether the notice would show if the page did, so the height is counted
    // even while the page itself is hidden, as it is during construction. isVisible() would be
    // false then and the tiles would come out too tall.
    int warning =
        m_printerWarning->isVisibleTo(this) ? m_printerWarning->sizeHint().height() + kSpacing : 0;
    if (m_damage->isVisibleTo(this)) {
        // The height of a notice may depend on how its text wraps, so it is measured at the
        // frame's present width, or at the width of its size hint while it has none.
        const int width = m_damage->width() > 0 ? m_damage->width() : m_damage->sizeHint().width();
        const int height = m_damage->hasHeightForWidth() ? m_damage->heightForWidth(width)
                                                         : m_damage->sizeHint().height();
        warning += height + kSpacing;
    }
    // This sum repeats what build() stacks above the tiles, gaps included. A widget added there
    // has to be added here as well, or the last row of tiles slips below the visible part.
    const int above = m_header->sizeHint().height() + kSpacing + warning +
                      m_entryLabel->sizeHint().height() + kSpacing;
    // From the page's own height: the scroll area's may not follow yet while it is hidden.
    const int view = height() - m_scanBar->sizeHint().height();
    // For example, with a view of 600, 300 above and 3 rows: 600 - 300 - 16 - 12 * 2 = 260, and
    // 260 / 3 gives each tile a limit of 86, the remainder being dropped.
    const int room = view - above - kBottomMargin - kSpacing * (rows - 1);
    for (VehicleTile* tile : m_tiles) {
        tile->setHeightLimit(room / rows);
    }
}

QWidget* HomeScreen::buildVehicleGrid() {
    auto* grid = new QWidget;
    grid->setObjectName(QStringLiteral("vehicle-grid"));
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    // Must equal kSpacing, which arrange() subtracts for each gap between two rows of tiles.
    layout->setSpacing(12);
    // Dereferenced without a test: build() calls this only after checking that there is an active
    // parking.
    const Parking& parking = *m_controller.activeParking();
    const ParkingSettings settings = parking.toSettings();
    int index = 0;
    for (VehicleType type : parking.vehicles) {
        auto* tile = new VehicleTile(type, settings.priceOf(type), settings.currency,
                                     guarded([this, type] { detach(openEntry(type)); }), grid);
        m_tiles.push_back(tile);
        // Filled from left to right, two to a row: index 3 goes to row 1, column 1. arrange()
        // counts the rows from the same pairing.
        layout->addWidget(tile, index / 2, index % 2);
        entrance(tile, index, 60);
        ++index;
    }
    layout->setColumnStretch(0, 1);
    layout->setColumnStretch(1, 1);
    return grid;
}

QWidget* HomeScreen::buildRecentSection() {
    auto* section = new QWidget;
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* actions = new QWidget;
    auto* actionRow = new QHBoxLayout(actions);
    actionRow->setContentsMargins(0, 0, 0, 0);
    actionRow->setSpacing(0);
    QToolButton* reload = makeIconButton(icons::kRefresh, QStringLiteral("Actualiser"),
                                         QStringLiteral("home-refresh"));
    reload->setFont(iconFont(20));
    connect(reload, &QToolButton::clicked, this, guarded([this] { refresh(); }));
    actionRow->addWidget(reload);
    auto* all = new QPushButton(QStringLiteral("Tout voir"), actions);
    all->setObjectName(QStringLiteral("see-all"));
    all->setProperty("variant", "text");
    all->setCursor(Qt::PointingHandCursor);
    connect(all, &QPushButton::clicked, this, guarded([this] {
                if (m_onNavigate) {
                    m_onNavigate(kHistoryTab);
                }
            }));
    actionRow->addWidget(all);
    column->addWidget(new SectionLabel(QStringLiteral("Dernières entrées"), actions, section));
    m_recentHost = new QVBoxLayout;
    m_recentHost->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_recentHost);
    // No stay has been read yet, so this puts the empty state in place; the load started at the
    // end of the constructor replaces it.
    showRecent();
    return section;
}

void HomeScreen::onRevisionChanged() {
    // The signal also serves as a plain call from the constructor, so the number decides: the
    // store is read again only when the revision differs from the last one noted.
    if (m_controller.revision() != m_loadedRevision) {
        m_loadedRevision = m_controller.revision();
        loadRecent();
    }
}

void HomeScreen::refresh() {
    // The figures' notification redraws the header; the list reloads even at the same revision.
    m_controller.refreshStats();
    loadRecent();
}

void HomeScreen::loadRecent() {
    // Both can be null: the store when the controller has none, the host when build() stopped
    // early for want of a parking.
    ParkSessionStore* sessions = m_controller.sessions();
    if (sessions == nullptr || m_recentHost == nullptr) {
        return;
    }
    // A failure is only logged: the list keeps what it showed.
    guarded([this, sessions] {
        // clock() returns a function, and the second pair of parentheses calls it to get the time.
        const LocalDateTime now = m_controller.clock()();
        // Starts from today's filter and moves its beginning back by the window: on the 14th at
        // 10:00 it begins on the 12th at 10:00.
        const HistoryFilter filter = HistoryFilter::today(now).copyWith(now - kRecentWindow);
        QStringList unreadable;
        // If reading throws, the assignment does not take place and showRecent() is not reached,
        // so m_recent and the rows on screen still agree.
        m_recent = sessions->history(filter, kRecentLimit, &unreadable);
        showRecent();
        m_unreadable->report(unreadable);
    })();
}

void HomeScreen::showRecent() {
    // Deletion is deferred to the event loop, so a row whose own tap or signal led here is not
    // destroyed while its handler runs. Hiding it at once keeps the old view from taking up room
    // beside the new one.
    if (m_recentView != nullptr) {
        m_recentView->deleteLater();
        m_recentView->hide();
    }
    if (m_recent.empty()) {
        m_recentView =
            new EmptyState(icons::kTwoWheeler, QStringLiteral("Aucune entrée récente"),
                           QStringLiteral("Les véhicules enregistrés apparaîtront ici."));
        m_recentView->setObjectName(QStringLiteral("recent-empty"));
    } else {
        QFrame* card = cardFrame();
        card->setObjectName(QStringLiteral("recent-list"));
        auto* rows = new QVBoxLayout(card);
        rows->setContentsMargins(4, 4, 4, 4);
        rows->setSpacing(0);
        const LocalDateTime now = m_controller.clock()();
        int index = 0;
        for (const ParkingSession& session : m_recent) {
            if (index > 0) {
                rows->addWidget(divider(card));
            }
            // The session is captured by value: the next load replaces m_recent, and a reference
            // into it would dangle by the time the row is tapped.
            auto* tile = new SessionTile(session, now, guarded([this, session] {
                                             detach(showSessionSheet(this, m_controller, session));
                                         }));
            tile->setObjectName(QStringLiteral("recent-%1").arg(session.id.value_or(0)));
            tile->setFramed(false);
            rows->addWidget(tile);
            entrance(tile, index);
            ++index;
        }
        m_recentView = card;
    }
    m_recentHost->addWidget(m_recentView);
    // Now, not at the next turn of the event loop: a tap may follow at once.
    m_recentView->show();
}

void HomeScreen::showPrinterWarning() {
    if (m_printerWarning == nullptr) {
        return;
    }
    const bool missing = !m_controller.printer().device().has_value();
    // The entrance plays only on the change from hidden to shown; otherwise each update from the
    // printer without a device would slide the card in again.
    if (missing && m_printerWarning->isHidden()) {
        m_printerWarning->show();
        anim::fadeSlideIn(m_printerWarning, QPointF(-0.15, 0), anim::duration(320));
    }
    m_printerWarning->setVisible(missing);
    // The card takes height from the tiles when it appears and gives it back when it goes, so the
    // limits are computed again.
    arrange();
}

void HomeScreen::showDamageNotice() {
    if (m_damage == nullptr) {
        return;
    }
    const BackupService* backups = m_controller.backups();
    // Users who are not administrators get no notice at all, even when the service has one; the
    // text is then emptied as well as the frame hidden.
    const auto notice =
        backups != nullptr && m_controller.isAdmin() ? backups->damageNotice() : std::nullopt;
    m_damageText->setText(notice.value_or(QString()));
    m_damage->setAccessibleName(notice.value_or(QString()));
    m_damage->setVisible(notice.has_value());
    arrange();
}

QCoro::Task<void> HomeScreen::openBackups() {
    // The same two conditions that showDamageNotice() puts on the notice, tested again at the tap.
    if (m_controller.backups() == nullptr || !m_controller.isAdmin()) {
        co_return;
    }
    QCoro::Task<QVariant> page = pushPage(this, new BackupScreen(m_controller));
    co_await std::move(page);
}

void HomeScreen::showEvent(QShowEvent* event) {
    Page::showEvent(event);
    // The page, not its first button, takes the keyboard (F5 refreshes).
    setFocus(Qt::OtherFocusReason);
}

void HomeScreen::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F5) {
        refresh();
        return;
    }
    Page::keyPressEvent(event);
}

QCoro::Task<void> HomeScreen::openEntry(VehicleType type) {
    // The controller is taken by reference before the first suspension. After the await only this
    // reference is used and no member, so resuming does not depend on the page still existing.
    AppController& controller = m_controller;
    if (controller.sessions() == nullptr || !controller.activeParking()) {
        co_return;
    }
    // A type the parking does not accept would be recorded free.
    if (!controller.activeParking()->offers(type)) {
        showMessage(
            this,
            QStringLiteral("«\u00A0%1\u00A0» n'est pas proposé dans ce parking.").arg(label(type)),
            MessageKind::failure);
        co_return;
    }
    auto* screen =
        new VehicleEntryScreen(type, controller.plateOcr(), *controller.sessions(),
                               controller.printer(), controller.photos(), controller.clock());
    // The store follows the active parking in place; the form shows its prices again.
    connect(&controller, &AppController::parkingsChanged, screen,
            guarded([screen] { screen->parkingChanged(); }));
    // The connection above has the screen as its context, so Qt drops it when the screen is
    // destroyed and the captured pointer is not used after that.
    QCoro::Task<QVariant> page = pushPage(this, screen);
    co_await std::move(page);
    // Whatever happened there: the figures and lists read the store again.
    controller.changed();
}

QCoro::Task<void> HomeScreen::openScan() {
    AppController& controller = m_controller;
    if (controller.sessions() == nullptr) {
        co_return;
    }
    // The scan service is made for this one visit and its ownership passes to the screen. It works
    // on the store by reference, hence the null test above.
    auto* screen = new TicketScanScreen(
        std::make_unique<TicketScanService>(*controller.sessions(), controller.clock()),
        QStringLiteral("FCFA"));
    QCoro::Task<QVariant> page = pushPage(this, screen);
    co_await std::move(page);
    controller.changed();
}

QCoro::Task<void> HomeScreen::openPrinterSettings() {
    // Printer settings open without an active parking too; the name passed is then an empty
    // string.
    const auto& parking = m_controller.activeParking();
    auto* screen =
        new PrinterSettingsScreen(m_controller.printer(), parking ? parking->name : QString());
    QCoro::Task<QVariant> page = pushPage(this, screen);
    co_await std::move(page);
}

QCoro::Task<void> HomeScreen::pickParking() {
    AppController& controller = m_controller;
    // A copy, so that the index coming back from the sheet still refers to the list the user saw,
    // even if the controller's own list changed meanwhile.
    const std::vector<Parking> parkings = controller.parkings();
    const auto& active = controller.activeParking();
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("parking-picker"));
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 8);
    rows->setSpacing(0);
    for (std::size_t i = 0; i < parkings.size(); ++i) {
        if (i > 0) {
            rows->addWidget(divider(list));
        }
        rows->addWidget(
            parkingRow(parkings[i], active && active->id == parkings[i].id, static_cast<int>(i)));
    }
    QCoro::Task<QVariant> sheet = showBottomSheet(this, list, QStringLiteral("Choisir le parking"));
    const QVariant chosen = co_await std::move(sheet);
    // A sheet dismissed without a choice gives an invalid QVariant. toInt() would turn that into 0
    // and switch to the first parking, so this test must come before the conversion.
    if (!chosen.isValid()) {
        co_return;
    }
    const int index = chosen.toInt();
    if (index >= 0 && index < static_cast<int>(parkings.size())) {
        controller.switchParking(parkings[static_cast<std::size_t>(index)]);
    }
}

}  // namespace tambelio
