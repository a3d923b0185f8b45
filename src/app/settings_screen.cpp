/*
 * Draws the settings tab from the controller's current state and opens the page behind the tile
 * clicked. One function, rebuild(), empties the page and lays it out again for the signed-in user,
 * so the first display and later changes of user, parkings or printer take the same path. The sync
 * and backup tiles are also remembered between rebuilds, so that news from their services changes
 * a subtitle and nothing else. Each tile carries a key that is both its object name and what its
 * click handler compares to choose the page to push.
 */
#include "app/settings_screen.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/backup_screen.h"
#include "app/change_pin_screen.h"
#include "app/parking_edit_screen.h"
#include "app/parkings_screen.h"
#include "app/shift_summary.h"
#include "app/users_screen.h"
#include "backup/backup_service.h"
#include "core/app_controller.h"
#include "core/auth.h"
#include "core/error_hooks.h"
#include "core/sync_port.h"
#include "core/text_format.h"
#include "sync/remote_figures.h"
#include "sync/remote_screen.h"
#include "sync/sync_settings_screen.h"
#include "tickets/bluetooth_printer.h"
#include "tickets/printer_settings_screen.h"
#include "ui/animation.h"
#include "ui/card_frame.h"
#include "ui/chip_dialog.h"
#include "ui/column_scroll.h"
#include "ui/elided_label.h"
#include "ui/icons.h"
#include "ui/initial_badge.h"
#include "ui/menu_tile.h"
#include "ui/page_navigator.h"
#include "ui/section_label.h"
#include "ui/tambelio_theme.h"
#include "ui/title_bar.h"

namespace tambelio {

namespace {

// The tiles' colours.
constexpr QRgb kPricesColor = 0xFFC2410C;
constexpr QRgb kParkingsColor = colors::kBrandNavy;
constexpr QRgb kAccountsColor = 0xFF7C3AED;
constexpr QRgb kSyncColor = 0xFF0369A1;
constexpr QRgb kRemoteColor = 0xFF0F766E;
constexpr QRgb kBackupColor = 0xFF4D7C0F;
constexpr QRgb kPrinterColor = 0xFF047857;
constexpr QRgb kPinColor = 0xFF2563EB;
constexpr QRgb kLetterColor = 0xFFB45309;

// The choices pickLetter() offers, one character each, so a longer string here means more chips in
// the dialog.
const QString kLetters = QStringLiteral("ABCDEFGH");

// "Aucun parking", "1 parking", "3 parkings".
QString parkingCount(std::size_t count) {
    // Zero has its own wording, and the plural "s" starts at two: 1 gives "1 parking", 2 gives "2
    // parkings".
    if (count == 0) {
        return QStringLiteral("Aucun parking");
    }
    return QStringLiteral("%1 parking%2")
        .arg(count)
        .arg(count > 1 ? QStringLiteral("s") : QString());
}

// Stacks the rows in one framed card, in list order. The layout gives the rows to the frame as
// children, so deleting the card deletes them too.
QWidget* card(const QList<QWidget*>& rows) {
    QFrame* frame = cardFrame();
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(0);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // The divider goes before each row but the first, so three rows get two lines and a single
        // row gets none.
        if (i > 0) {
            layout->addWidget(divider(frame));
        }
        layout->addWidget(rows[i]);
    }
    return frame;
}

}  // namespace

// Builds the fixed part, a title bar above a scrolling column, then the connections, and fills the
// column last. rebuild() uses both m_title and m_content, so they must exist before it can run.
SettingsScreen::SettingsScreen(AppController& controller, QWidget* parent)
    : Page(parent), m_controller(controller) {
    setObjectName(QStringLiteral("settings-screen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_title = new TitleBar(QString(), this);
    layout->addWidget(m_title);
    auto* content = new QWidget;
    m_content = new QVBoxLayout(content);
    m_content->setContentsMargins(0, 0, 0, 16);
    m_content->setSpacing(0);
    layout->addWidget(columnScroll(content, this), 1);
    connect(&m_controller, &AppController::parkingsChanged, this, guarded([this] { rebuild(); }));
    connect(&m_controller, &AppController::userChanged, this, guarded([this] { rebuild(); }));
    // The printer tile shows the chosen device's name, so a change in the printer redraws the
    // page.
    connect(&m_controller.printer(), &BluetoothThermalPrinter::updated, this,
            guarded([this] { rebuild(); }));
    // Only the subtitle follows the pushes: the page is not drawn again every ten minutes.
    connect(&m_controller.sync(), &SyncPort::updated, this, guarded([this] {
        // The tile is missing for guards, and also before a user and a parking are known. The
        // QPointer turns null when rebuild() deletes the tile, so this test also covers an update
        // that arrives after an administrator has signed out.
        if (m_syncTile) {
            m_syncTile->setSubtitle(syncSubtitle());
        }
    }));
    // The backups live as long as the controller's services: set before any screen.
    if (BackupService* backups = m_controller.backups()) {
        connect(backups, &BackupService::updated, this, guarded([this] {
                    // Null in the same cases as the sync tile, and the new text is worked out only
                    // when there is a tile to show it.
                    if (m_backupTile) {
                        m_backupTile->setSubtitle(backupSubtitle());
                    }
                }));
    }
    rebuild();
}

// With sync off, two cases are told apart: a stored configuration whose token can't be read gets
// its own notice, and everything else reads as not configured. In any other state the text is the
// age of the last push, measured against the controller's clock and not the system's.
QString SettingsScreen::syncSubtitle() const {
    const SyncPort& sync = m_controller.sync();
    if (sync.state() == SyncState::off) {
        return sync.storedConfig().status == StoredSyncConfig::Status::tokenUnreadable
                   ? unreadableTokenNotice()
                   : QStringLiteral("Non configurée");
    }
    return QStringLiteral("Dernière\u00A0: ") + ago(sync.lastSync(), m_controller.clock()());
}

// The order of the tests sets what wins: a running backup hides the last failure, and a failure
// hides the date of the last good backup. The date therefore shows only when nothing is running
// and no failure is recorded.
QString SettingsScreen::backupSubtitle() const {
    const BackupService* backups = m_controller.backups();
    if (backups == nullptr) {
        // rebuild() makes no backup tile without a backup service, so this empty text doesn't
        // reach the screen from there.
        return {};
    }
    if (backups->isRunning()) {
        return QStringLiteral("Sauvegarde en cours…");
    }
    if (const auto failure = backups->lastFailure()) {
        return *failure;
    }
    const auto last = backups->lastBackup();
    return last ? QStringLiteral("Dernière\u00A0: ") + formatDateTime(*last)
                : QStringLiteral("Aucune sauvegarde pour l'instant");
}

// Searches the whole widget tree below the page, since the tiles sit inside cards. It finds no
// tile of an earlier drawing, because rebuild() deletes the old widgets at once and not through
// the event loop.
QList<MenuTile*> SettingsScreen::tiles() const {
    return findChildren<MenuTile*>();
}

// Throws away all the content and creates it again; only the title bar and the column's layout
// survive. Pointers to tiles or labels taken before a call are dangling after it, except those
// held in a QPointer.
void SettingsScreen::rebuild() {
    while (QLayoutItem* item = m_content->takeAt(0)) {
        // takeAt() hands over the layout item but doesn't delete its widget, so both are deleted
        // here. For the stretch at the bottom widget() is null, and deleting null does nothing.
        delete item->widget();
        delete item;
    }
    const auto& user = m_controller.auth().currentUser();
    const auto& parking = m_controller.activeParking();
    const bool admin = m_controller.isAdmin();
    m_title->setTitle(admin ? QStringLiteral("Réglages") : QStringLiteral("Plus"));
    // Without a user or an active parking only the title and an empty column remain. Everything
    // below relies on this test: userCard() and the price tile dereference both without checking
    // again.
    if (!user || !parking) {
        m_content->addStretch();
        return;
    }

    // Each tile enters after the one above it, whichever tiles are shown.
    int order = 0;
    // The body is filled while it has no parent and joins the page at the end, when its rows are
    // complete.
    auto* body = new QWidget;
    auto* rows = new QVBoxLayout(body);
    rows->setContentsMargins(16, 4, 16, 0);
    rows->setSpacing(10);
    rows->addWidget(userCard());

    if (admin) {
        // A parking with no price for motos shows 0 here.
        const Money moto = parking->prices.get(VehicleType::moto).value_or(0);
        rows->addWidget(new SectionLabel(QStringLiteral("Parking")));
        rows->addWidget(card({
            tile(icons::kSell, kPricesColor, QStringLiteral("Tarifs et options"),
                 // One arg call: a "%2" in the name stays text.
                 QStringLiteral("%1 · moto %2")
                     .arg(parking->name, formatMoney(moto, QStringLiteral("F"))),
                 QStringLiteral("open-prices"), order++),
            tile(icons::kStorefront, kParkingsColor, QStringLiteral("Mes parkings"),
                 parkingCount(m_controller.parkings().size()), QStringLiteral("open-parkings"),
                 order++),
            tile(icons::kGroup, kAccountsColor, QStringLiteral("Comptes"),
                 QStringLiteral("Gardiens et administrateurs"), QStringLiteral("open-users"),
                 order++),
        }));
        rows->addWidget(new SectionLabel(QStringLiteral("Suivi")));
        // Kept in the member so that the sync connection can find it. It is made before the card
        // so that its place in the entrance order comes before the remote tile's: for an
        // administrator the parking tiles take 0 to 2, sync 3 and remote 4.
        m_syncTile = tile(icons::kCloudSync, kSyncColor, QStringLiteral("Synchronisation GitHub"),
                          syncSubtitle(), QStringLiteral("open-sync"), order++);
        rows->addWidget(card({
            m_syncTile,
            tile(icons::kPublic, kRemoteColor, QStringLiteral("Parkings à distance"),
                 QStringLiteral("Recettes et présents de chaque parking"),
                 QStringLiteral("open-remote"), order++),
        }));
    }

    rows->addWidget(new SectionLabel(QStringLiteral("Ce téléphone")));
    // The numbering simply goes on from the tiles made so far: the printer tile enters as number 5
    // for an administrator and as 0 for a guard.
    const auto& printer = m_controller.printer().device();
    QList<QWidget*> phone{
        tile(icons::kPrint, kPrinterColor, QStringLiteral("Imprimante"),
             printer ? printer->name : QStringLiteral("Aucune imprimante choisie"),
             QStringLiteral("open-printer"), order++),
        tile(icons::kDialpad, kPinColor, QStringLiteral("Changer mon code PIN"),
             QStringLiteral("Code à 4 chiffres"), QStringLiteral("open-pin"), order++),
    };
    if (admin) {
        // Appended after the two tiles that everyone gets, so a guard's card ends with the PIN.
        phone << tile(icons::kPhoneAndroid, kLetterColor,
                      QStringLiteral("Lettre du téléphone\u00A0: ") + m_controller.deviceLetter(),
                      QStringLiteral("Distingue les tickets si plusieurs téléphones par parking"),
                      QStringLiteral("open-letter"), order++);
    }
    rows->addWidget(card(phone));

    // Last: visited now and then, it leaves the daily tiles where the hand expects them.
    if (admin && m_controller.backups() != nullptr) {
        // Both conditions matter: a guard doesn't get the tile even when a backup service exists,
        // and then m_backupTile stays null.
        rows->addWidget(new SectionLabel(QStringLiteral("Données")));
        m_backupTile = tile(icons::kBackup, kBackupColor, QStringLiteral("Sauvegardes"),
                            backupSubtitle(), QStringLiteral("open-backups"), order++);
        rows->addWidget(card({m_backupTile}));
    }

    auto* footer =
        new QLabel(QStringLiteral("TAMBELIO · conçu pour les parkings d'Afrique de "
                                  "l'Ouest\nChaque véhicule compte."));
    footer->setObjectName(QStringLiteral("settings-footer"));
    footer->setAlignment(Qt::AlignCenter);
    footer->setWordWrap(true);
    rows->addSpacing(8);
    rows->addWidget(footer);
    m_content->addWidget(body);
    // The stretch takes the spare height, which keeps the cards at the top of a tall window.
    m_content->addStretch();
}

// Requires a signed-in user and an active parking, since both are dereferenced at once; rebuild()
// calls it only after checking them.
QWidget* SettingsScreen::userCard() {
    const AppUser& user = *m_controller.auth().currentUser();
    QFrame* frame = cardFrame();
    frame->setObjectName(QStringLiteral("settings-user"));
    auto* badge = new InitialBadge(user, InitialBadge::Surface::navy, frame);
    auto* name = new ElidedLabel(user.name, frame);
    name->setObjectName(QStringLiteral("settings-user-name"));
    auto* role = new ElidedLabel(
        label(user.role) + QStringLiteral(" · ") + m_controller.activeParking()->name, frame);
    role->setObjectName(QStringLiteral("settings-user-role"));
    auto* logout = new QPushButton(QStringLiteral("Sortir"), frame);
    logout->setObjectName(QStringLiteral("settings-logout"));
    logout->setProperty("variant", QStringLiteral("text"));
    logout->setIcon(glyphIcon(icons::kLogout, QColor::fromRgb(colors::kBrandNavy)));
    logout->setCursor(Qt::PointingHandCursor);
    // The sign-out runs as a detached coroutine, so the click returns without waiting for the
    // shift summary to be closed.
    connect(logout, &QPushButton::clicked, this,
            guarded([this] { detach(signOut(this, m_controller)); }));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(name);
    texts->addWidget(role);
    auto* layout = new QHBoxLayout(frame);
    layout->setContentsMargins(14, 12, 10, 12);
    layout->setSpacing(12);
    layout->addWidget(badge);
    // The texts take all the spare width, so a long name is elided instead of pushing the button
    // out of the card.
    layout->addLayout(texts, 1);
    layout->addWidget(logout);
    return frame;
}

// Creates a tile without a parent; the card it is put in takes it over. A new kind of tile needs a
// new key here and a matching branch in the click handler, because a key that matches no branch
// makes the click do nothing.
MenuTile* SettingsScreen::tile(char16_t icon, QRgb color, const QString& title,
                               const QString& subtitle, const QString& key, int order) {
    auto* tile = new MenuTile(icon, QColor::fromRgb(color), title, subtitle);
    tile->setObjectName(key);
    entrance(tile, order);
    // The key is captured by value, as the parameter is gone by the time of a click. User and
    // parking are read from the controller on each click, so a page opens with the state of that
    // moment and not with that of the last rebuild.
    connect(tile, &MenuTile::clicked, this, guarded([this, key] {
                AppController& controller = m_controller;
                const auto& parking = controller.activeParking();
                const auto& user = controller.auth().currentUser();
                if (key == u"open-letter") {
                    detach(pickLetter());
                } else if (key == u"open-prices" && parking) {
                    // The editor takes the parking by value and works on its own copy, so later
                    // changes in the controller don't reach an open form.
                    detach(open(new ParkingEditScreen(controller, *parking)));
                } else if (key == u"open-parkings") {
                    detach(open(new ParkingsScreen(controller)));
                } else if (key == u"open-users") {
                    detach(open(new UsersScreen(controller)));
                } else if (key == u"open-sync") {
                    // The backup page that follows asks for the service and the administrator's
                    // role again at click time, besides the test made when the tile was drawn.
                    detach(open(new SyncSettingsScreen(controller)));
                } else if (key == u"open-backups" && controller.backups() != nullptr &&
                           controller.isAdmin()) {
                    detach(open(new BackupScreen(controller)));
                } else if (key == u"open-remote") {
                    openRemote();
                } else if (key == u"open-printer") {
                    // The printer page opens without an active parking too, with an empty name.
                    detach(open(new PrinterSettingsScreen(controller.printer(),
                                                          parking ? parking->name : QString())));
                } else if (key == u"open-pin" && user) {
                    detach(open(new ChangePinScreen(controller, *user)));
                }
            }));
    return tile;
}

// Completes when the pushed page is done; the value the page returns is dropped. Callers detach
// it, since they have nothing to do afterwards.
QCoro::Task<void> SettingsScreen::open(Page* page) {
    QCoro::Task<QVariant> shown = pushPage(this, page);
    co_await std::move(shown);
}

void SettingsScreen::openRemote() {
    detach(open(new RemoteScreen(m_controller)));
}

QCoro::Task<void> SettingsScreen::pickLetter() {
    // Taken before the wait, so that the code after co_await uses this local reference and no
    // member of the page.
    AppController& controller = m_controller;
    QStringList letters;
    for (QChar letter : kLetters) {
        letters << QString(letter);
    }
    const std::optional<QString> letter =
        co_await pickChoice(this, QStringLiteral("Lettre de ce téléphone"), letters,
                            controller.deviceLetter(), QStringLiteral("letter-"));
    // No value means that the dialog was closed without a choice, and the stored letter stays as
    // it is.
    if (letter) {
        controller.setDeviceLetter(*letter);
    }
}

}  // namespace tambelio
