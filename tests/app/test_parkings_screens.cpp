/*
 * Drives the parking list and the parking editor with mouse and key events in a real window, then
 * compares what the pages show with what the controller and the store hold. A test builds an
 * `Admin`, pushes a page on its navigator, finds widgets by object name under the window's column,
 * and acts on them. Pages may appear, refresh or close after the event that caused it, so such
 * changes are polled with the QTRY macros, while a save's result is read straight after the click.
 * Saving goes from the editor through the controller to the store, and `stored` reads it back from
 * there.
 */
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QtTest>
#include <memory>

#include "app/main_shell.h"
#include "app/parking_edit_screen.h"
#include "app/parkings_screen.h"
#include "core/errors.h"
#include "plaque/vehicle_entry_screen.h"
#include "support/app_fixture.h"
#include "support/app_look.h"
#include "support/fake_sync.h"
#include "support/page_window.h"
#include "ui/elided_label.h"
#include "ui/focus_ring.h"
#include "ui/message_bar.h"
#include "ui/overlay_dialog.h"
#include "ui/price_field.h"
#include "ui/switch_row.h"
#include "ui/toggle_switch.h"

using namespace tambelio;
using testing::child;

namespace {

// The signed-in administrator with a navigator over `root` (an empty view unless said), in a
// 560 × 940 window.
struct Admin {
    // Declared before `window` and so destroyed after it: the pages in the window are built on
    // `*app.controller`, which has to outlive them.
    testing::AppFixture app;
    std::unique_ptr<testing::PageWindow> window;

    // With `installed` the fixture supplies the administrator together with an active parking.
    // Without it only the user is added, so `activeParking()` is empty until a test creates a
    // parking.
    explicit Admin(bool installed = true, bool withShell = false) {
        AppUser admin;
        if (installed) {
            admin = app.installed();
        } else {
            admin = app.addUser(QStringLiteral("Awa"), QStringLiteral("1234"), UserRole::admin);
        }
        // Both branches sign in with the same PIN, so the installed administrator and the added
        // one have to share it.
        QVERIFY(app.auth->login(admin, QStringLiteral("1234")));
        QWidget* root =
            withShell ? static_cast<QWidget*>(new MainShell(*app.controller)) : new QWidget;
        window = std::make_unique<testing::PageWindow>(root);
    }

    PageNavigator* navigator() const { return window->navigator; }
    QWidget* column() const { return window->frame.column(); }
    AppController& controller() const { return *app.controller; }

    // The page goes on top of the root, which `depth()` does not count: 1 after this push on a
    // fresh window, 0 again once the page has closed.
    ParkingsScreen* openList() {
        auto* screen = new ParkingsScreen(controller());
        window->push(screen);
        return screen;
    }

    ParkingEditScreen* openEditor(const Parking& parking) {
        auto* screen = new ParkingEditScreen(controller(), parking);
        window->push(screen);
        return screen;
    }

    // Dereferences the active parking, so it needs one: not usable on `Admin(false)` before a
    // parking is created. The parking is read at the time of the call, so a `saveParking` made
    // just before shows up in the editor.
    ParkingEditScreen* openActiveEditor() { return openEditor(*controller().activeParking()); }

    // The parking as stored now.
    Parking stored(const QString& id) const {
        // Asks the store and not the controller, so a test can tell a change that was kept from
        // one that only reached the controller.
        for (const Parking& parking : app.data.store->parkings()) {
            if (parking.id == id) {
                return parking;
            }
        }
        // An unknown id gives a default parking, which makes the caller's comparison fail with
        // both values printed.
        return {};
    }

    // The search covers everything under the column, dialogs included, and gives null when nothing
    // matches. Names that occur once per card, such as "use-parking", have to be looked up inside
    // their card instead.
    template <typename T = QWidget>
    T* find(const QString& key) const {
        return child<T>(column(), key);
    }

    // QTest would deliver the click to a hidden widget too, so visibility is checked first: a test
    // may only press what a user could see. The key is the failure text, which tells which of
    // several clicks went wrong.
    void click(const QString& key) const {
        QWidget* target = find(key);
        QVERIFY2(target != nullptr, qPrintable(key));
        QVERIFY2(target->isVisible(), qPrintable(key));
        QTest::mouseClick(target, Qt::LeftButton);
    }

    // Null while no message is shown, which the refusal tests rely on to prove that nothing was
    // announced.
    MessageBar* message() const { return MessageBar::current(column()); }
};

// Replaces the text of `field` as a user would: select all, erase, type.
void retype(QLineEdit* field, const QString& text) {
    // Backspace is needed for an empty `text`: typing over the selection would replace it, but
    // typing nothing would leave the old text in place. With it, an empty `text` gives an empty
    // field.
    field->setFocus(Qt::OtherFocusReason);
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    testing::typeText(field, text);
}

// Keeps the controller's order, which the callers expect to be the order of creation.
QStringList parkingNames(const AppController& controller) {
    QStringList names;
    for (const Parking& parking : controller.parkings()) {
        names << parking.name;
    }
    return names;
}

// The card of `parking` in the list.
QWidget* cardOf(const Admin& f, const Parking& parking) {
    // Null until the list has built the card, so a test waits for one with QTRY_VERIFY before
    // using it.
    return f.find(QStringLiteral("parking-") + parking.id);
}

}  // namespace

// Qt Test runs each private slot as a test, once per row when a slot of the same name ending in
// `_data` supplies rows. The class has no fields: what a test needs lives in its own `Admin`.
class TestParkingsScreens : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the first test, so every window is built with the look already applied. If
    // it fails, Qt Test runs none of the tests.
    void initTestCase() { QVERIFY(testing::applyAppLook()); }

    // ----- the list

    void listShowsEveryParkingWithItsPrices() {
        Admin f;
        Parking second = f.controller().createParking(QStringLiteral("Marché Central"));
        // After the name and the prices, `copyWith` takes the helmet price, whether an empty plate
        // is allowed, and the accepted types. Only the voiture gets a price here, so the card has
        // to fill in the moto by itself.
        second = second.copyWith(second.name, PriceMap{{VehicleType::voiture, 1500}}, 0, true,
                                 second.vehicles);
        f.controller().saveParking(second);
        f.openList();
        // Polls with the event loop running, since the page may fill itself after the push. The
        // cards are looked up only afterwards.
        QTRY_VERIFY(f.find(QStringLiteral("add-parking")) != nullptr);
        const Parking first = *f.controller().activeParking();

        QWidget* firstCard = cardOf(f, first);
        QWidget* secondCard = cardOf(f, second);
        QVERIFY(firstCard && secondCard);
        // Vertical position stands for list order: the parking created first is above.
        QVERIFY(firstCard->y() < secondCard->y());
        QCOMPARE(child<ElidedLabel>(firstCard, QStringLiteral("parking-name"))->text(),
                 QStringLiteral("Parking Central"));
        QCOMPARE(child<ElidedLabel>(firstCard, QStringLiteral("parking-prices"))->text(),
                 QStringLiteral("Code PC · moto 100 F · voiture 300 F"));
        // No moto price: 0; thousands grouped as every amount on screen.
        QCOMPARE(child<ElidedLabel>(secondCard, QStringLiteral("parking-prices"))->text(),
                 QStringLiteral("Code MC · moto 0 F · voiture 1\u202F500 F"));
        // Chip and button exclude each other: the active parking carries "parking-active" and no
        // "use-parking", the other one the reverse.
        QVERIFY(child(firstCard, QStringLiteral("parking-active")) != nullptr);
        QVERIFY(child(firstCard, QStringLiteral("use-parking")) == nullptr);
        QVERIFY(child(secondCard, QStringLiteral("parking-active")) == nullptr);
        QVERIFY(child(secondCard, QStringLiteral("use-parking")) != nullptr);
    }

    // Tab reaches every card, each "Utiliser" and "Ajouter"; Enter on "Ajouter" opens the
    // dialog.
    void theListWorksByKeyboard() {
        Admin f;
        const Parking first = *f.controller().activeParking();
        const Parking second = f.controller().createParking(QStringLiteral("Marché"));
        f.openList();
        QTRY_VERIFY(cardOf(f, second) != nullptr);
        // Focus is given with the Tab reason, as keyboard navigation gives it, before the ring is
        // checked.
        cardOf(f, first)->setFocus(Qt::TabFocusReason);
        QVERIFY(hasVisibleFocusRing(cardOf(f, first)));
        QStringList order;
        // Three steps from the first card: the second card, its button, then "Ajouter". The first
        // card adds no stop of its own, because the active parking has no "use-parking" button.
        for (int i = 0; i < 3; ++i) {
            // The key goes to whatever holds the focus now, as on a real keyboard; sending it to a
            // fixed widget would not follow the chain.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            order << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(order,
                 (QStringList{QStringLiteral("parking-") + second.id, QStringLiteral("use-parking"),
                              QStringLiteral("add-parking")}));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(f.find(QStringLiteral("dialog")) != nullptr);
    }

    // `expected` is the full list of names afterwards. The first row also covers the capital:
    // "marché du port" is kept as "Marché du port". Blank or empty names and both ways of
    // cancelling leave only the fixture's parking.
    void create_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("expected");
        const QString central = QStringLiteral("Parking Central");
        QTest::newRow("créer") << QStringLiteral("marché du port") << QStringLiteral("ok")
                               << QStringList{central, QStringLiteral("Marché du port")};
        QTest::newRow("entrée") << QStringLiteral("Gare") << QStringLiteral("enter")
                                << QStringList{central, QStringLiteral("Gare")};
        QTest::newRow("espaces") << QStringLiteral("   ") << QStringLiteral("ok")
                                 << QStringList{central};
        QTest::newRow("vide") << QString() << QStringLiteral("ok") << QStringList{central};
        QTest::newRow("annuler") << QStringLiteral("Gare") << QStringLiteral("cancel")
                                 << QStringList{central};
        QTest::newRow("échap") << QStringLiteral("Gare") << QStringLiteral("escape")
                               << QStringList{central};
    }

    // Each row ends with the dialog closed, including those with a blank name, where "Créer"
    // dismisses it without creating anything.
    void create() {
        QFETCH(QString, typed);
        QFETCH(QString, action);
        QFETCH(QStringList, expected);
        Admin f;
        const QString activeId = f.controller().activeParking()->id;
        f.openList();
        QTRY_VERIFY(f.find(QStringLiteral("add-parking")) != nullptr);
        f.click(QStringLiteral("add-parking"));
        // No waiting here: the dialog has to exist as soon as the click returns.
        auto* dialog = f.find<OverlayDialog>(QStringLiteral("dialog"));
        QVERIFY(dialog != nullptr);
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("dialog-title"))->text(),
                 QStringLiteral("Nouveau parking"));
        auto* field = f.find<QLineEdit>(QStringLiteral("new-parking-name"));
        QVERIFY(field != nullptr);
        QCOMPARE(field->placeholderText(), QStringLiteral("Ex. Parking du Marché"));
        // The field takes the focus by itself, perhaps a little later, so that the user can type
        // at once. This is polled before any typing, because `typeText` alone would not show that
        // it happened.
        QTRY_VERIFY(field->hasFocus());
        QCOMPARE(dialog->button(QStringLiteral("new-parking-ok"))->text(), QStringLiteral("Créer"));
        QCOMPARE(dialog->button(QStringLiteral("new-parking-cancel"))->text(),
                 QStringLiteral("Annuler"));
        testing::typeText(field, typed);
        if (action == u"ok") {
            QTest::mouseClick(dialog->button(QStringLiteral("new-parking-ok")), Qt::LeftButton);
        } else if (action == u"cancel") {
            QTest::mouseClick(dialog->button(QStringLiteral("new-parking-cancel")), Qt::LeftButton);
        } else if (action == u"enter") {
            QTest::keyClick(field, Qt::Key_Return);
        } else {
            // The last branch serves the "escape" action; the key is sent to the field, so it has
            // to work while the field has the focus.
            QTest::keyClick(field, Qt::Key_Escape);
        }
        QTRY_VERIFY(f.find(QStringLiteral("dialog")) == nullptr);
        // The controller's list and the store's are checked separately, as one could change
        // without the other.
        QCOMPARE(parkingNames(f.controller()), expected);
        // QCOMPARE wants both sides of the same type, hence the cast to the `qsizetype` that
        // `QStringList::size` returns.
        QCOMPARE(static_cast<qsizetype>(f.app.data.store->parkings().size()), expected.size());
        // A later parking is never made active.
        QCOMPARE(f.controller().activeParking()->id, activeId);
        // The list shows every parking.
        for (const Parking& parking : f.controller().parkings()) {
            // Polled for each parking, as the list may refresh after the dialog has gone.
            QTRY_VERIFY(cardOf(f, parking) != nullptr);
        }
    }

    // Two parkings are created through the dialog from a state with none. "Gare" becomes active
    // because nothing was; "Port" finds "Gare" active and leaves it so.
    void theFirstParkingBecomesActiveOnlyWhenNoneIs() {
        Admin f(/*installed=*/false);
        QVERIFY(!f.controller().activeParking());
        f.openList();
        QTRY_VERIFY(f.find(QStringLiteral("add-parking")) != nullptr);
        for (const QString& name : {QStringLiteral("Gare"), QStringLiteral("Port")}) {
            f.click(QStringLiteral("add-parking"));
            auto* field = f.find<QLineEdit>(QStringLiteral("new-parking-name"));
            QVERIFY(field != nullptr);
            testing::typeText(field, name);
            f.click(QStringLiteral("new-parking-ok"));
            // The dialog has to be gone before the next pass; otherwise the next lookup of
            // "new-parking-name" could find the old field.
            QTRY_VERIFY(f.find(QStringLiteral("dialog")) == nullptr);
        }
        QCOMPARE(parkingNames(f.controller()),
                 (QStringList{QStringLiteral("Gare"), QStringLiteral("Port")}));
        // Taking the first and last as "Gare" and "Port" rests on the order just compared.
        const Parking gare = f.controller().parkings().front();
        const Parking port = f.controller().parkings().back();
        // The choice is checked in the store as well as in the controller, so it does not merely
        // live in memory.
        QCOMPARE(f.app.data.store->activeParkingId(), std::optional<QString>(gare.id));
        QCOMPARE(f.controller().activeParking()->id, gare.id);
        QTRY_VERIFY(cardOf(f, port) != nullptr);
        QVERIFY(child(cardOf(f, gare), QStringLiteral("parking-active")) != nullptr);
        QVERIFY(child(cardOf(f, port), QStringLiteral("use-parking")) != nullptr);
    }

    void useMakesAParkingActive() {
        Admin f;
        const Parking first = *f.controller().activeParking();
        const Parking second = f.controller().createParking(QStringLiteral("Marché"));
        f.openList();
        QTRY_VERIFY(cardOf(f, second) != nullptr);
        // The button is looked up inside the card because each inactive parking has one of that
        // name.
        QTest::mouseClick(child(cardOf(f, second), QStringLiteral("use-parking")), Qt::LeftButton);
        QCOMPARE(f.controller().activeParking()->id, second.id);
        QCOMPARE(f.app.data.store->activeParkingId(), std::optional<QString>(second.id));
        // The list follows: the chip moves, the order stays, nothing opens.
        QTRY_VERIFY(cardOf(f, second) != nullptr &&
                    child(cardOf(f, second), QStringLiteral("parking-active")) != nullptr);
        // The cards are fetched again instead of being kept from before the click, so the checks
        // hold whether the list updates its cards or replaces them.
        QVERIFY(child(cardOf(f, first), QStringLiteral("use-parking")) != nullptr);
        QVERIFY(cardOf(f, first)->y() < cardOf(f, second)->y());
        // The button sits on a card that opens the editor when tapped, so its click must not count
        // as a tap on the card as well.
        QVERIFY(qobject_cast<ParkingsScreen*>(f.navigator()->top()) != nullptr);
    }

    void aTapOnACardOpensItsEditor_data() {
        QTest::addColumn<bool>("byKeyboard");
        QTest::newRow("tap") << false;
        QTest::newRow("clavier") << true;
    }

    void aTapOnACardOpensItsEditor() {
        QFETCH(bool, byKeyboard);
        Admin f;
        const Parking second = f.controller().createParking(QStringLiteral("Marché"));
        f.openList();
        QTRY_VERIFY(cardOf(f, second) != nullptr);
        QWidget* card = cardOf(f, second);
        // Return on the focused card and a click 20 px from its left edge have to lead to the same
        // editor.
        if (byKeyboard) {
            card->setFocus(Qt::TabFocusReason);
            QTest::keyClick(card, Qt::Key_Return);
        } else {
            QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(20, card->height() / 2));
        }
        QTRY_VERIFY(qobject_cast<ParkingEditScreen*>(f.navigator()->top()) != nullptr);
        // The name proves that the editor was opened for the tapped parking and not for the active
        // one, "Parking Central".
        QCOMPARE(f.find<QLineEdit>(QStringLiteral("parking-name"))->text(),
                 QStringLiteral("Marché"));
    }

    // ----- the editor

    void editorShowsTheParking() {
        Admin f;
        Parking parking = *f.controller().activeParking();
        // The two maps are crossed on purpose: the moto has a price but is not accepted, the velo
        // is accepted but has no price. This shows that the editor takes the price and the switch
        // from separate data.
        parking = parking.copyWith(parking.name,
                                   PriceMap{{VehicleType::moto, 150}, {VehicleType::voiture, 400}},
                                   25, false, {VehicleType::voiture, VehicleType::velo});
        f.controller().saveParking(parking);
        ParkingEditScreen* editor = f.openActiveEditor();
        QCOMPARE(f.find<QLineEdit>(QStringLiteral("parking-name"))->text(),
                 QStringLiteral("Parking Central"));
        // One row per type; `key` completes the object names "price-" and "accept-". The moto
        // shows its 150 in a disabled field, the velo has an enabled field at "0" because the map
        // has no entry for it, and the tricycle has neither price nor acceptance.
        const struct {
            const char* key;
            const char* text;
            bool on;
        } rows[] = {{"moto", "150", false},
                    {"voiture", "400", true},
                    {"tricycle", "0", false},
                    {"velo", "0", true}};
        for (const auto& row : rows) {
            auto* price = f.find<PriceField>(QStringLiteral("price-") + QLatin1String(row.key));
            QVERIFY2(price != nullptr, row.key);
            QCOMPARE(price->text(), QLatin1String(row.text));
            QCOMPARE(price->isEnabled(), row.on);
            QVERIFY(price->alignment().testFlag(Qt::AlignRight));
            QCOMPARE(f.find<ToggleSwitch>(QStringLiteral("accept-") + QLatin1String(row.key))
                         ->isChecked(),
                     row.on);
        }
        QCOMPARE(f.find<PriceField>(QStringLiteral("price-helmet"))->text(), QStringLiteral("25"));
        // The switch says the opposite of the stored flag: `allowEmptyPlate` false shows as "plate
        // required" on.
        QVERIFY(f.find<SwitchRow>(QStringLiteral("plate-required"))->isChecked());
        QCOMPARE(editor->enabledTypes(),
                 (std::set<VehicleType>{VehicleType::voiture, VehicleType::velo}));
        // Saving is available without any edit.
        QVERIFY(f.find<QPushButton>(QStringLiteral("save-prices"))->isEnabled());
    }

    void priceFieldsTakeDigitsOnly() {
        Admin f;
        f.openActiveEditor();
        auto* moto = f.find<PriceField>(QStringLiteral("price-moto"));
        // Each refused character is dropped alone and typing goes on: the letter, the dash, the
        // space and the dot disappear and 1, 2, 3, 4, 5 remain.
        retype(moto, QStringLiteral("1a2-3 4.5"));
        QCOMPARE(moto->text(), QStringLiteral("12345"));
        // Fourteen digits are typed and the field keeps the first nine.
        retype(moto, QStringLiteral("12345678901234"));
        QCOMPARE(moto->text(), QStringLiteral("123456789"));
    }

    void renamingKeepsTheCode() {
        Admin f;
        const Parking before = *f.controller().activeParking();
        f.openList();
        QTRY_VERIFY(cardOf(f, before) != nullptr);
        QTest::mouseClick(cardOf(f, before), Qt::LeftButton, {}, QPoint(20, 20));
        QTRY_VERIFY(qobject_cast<ParkingEditScreen*>(f.navigator()->top()) != nullptr);
        // Spaces around the name are removed and its first letter is raised: "  gare routière " is
        // stored as "Gare routière".
        retype(f.find<QLineEdit>(QStringLiteral("parking-name")),
               QStringLiteral("  gare routière "));
        f.click(QStringLiteral("save-prices"));

        const Parking after = f.stored(before.id);
        QCOMPARE(after.name, QStringLiteral("Gare routière"));
        // The code was "PC" for "Parking Central" and stays so after the renaming; the creation
        // time is kept as well.
        QCOMPARE(after.code, before.code);
        QCOMPARE(after.createdAt, before.createdAt);
        QCOMPARE(f.controller().activeParking()->name, QStringLiteral("Gare routière"));
        // Read right after the click, before waiting for the page to close.
        QVERIFY(f.message() != nullptr);
        QCOMPARE(f.message()->text(), QStringLiteral("Tarifs enregistrés"));
        QCOMPARE(f.message()->kind(), MessageKind::success);
        // The editor closes; the list shows the new name with the old code.
        QTRY_VERIFY(qobject_cast<ParkingsScreen*>(f.navigator()->top()) != nullptr);
        QTRY_COMPARE(child<ElidedLabel>(cardOf(f, before), QStringLiteral("parking-name"))->text(),
                     QStringLiteral("Gare routière"));
        QVERIFY(child<ElidedLabel>(cardOf(f, before), QStringLiteral("parking-prices"))
                    ->text()
                    .startsWith(QStringLiteral("Code PC ·")));
    }

    // A large fleet's push takes minutes: saving asks for one and closes the page at once.
    void savingAsksForAPushWithoutWaitingForIt() {
        Admin f;
        testing::FakeSync sync;
        // A second controller over the same fixture, with a sync that counts its calls. The page
        // has to be built on this one, since a page on `f.controller()` would leave the counters
        // untouched.
        const auto controller = testing::controllerWith(f.app, sync);
        const Parking before = *controller->activeParking();
        f.window->push(new ParkingEditScreen(*controller, before));
        retype(f.find<PriceField>(QStringLiteral("price-moto")), QStringLiteral("250"));
        f.click(QStringLiteral("save-prices"));

        // Saving must ask for a push at least once and start none itself. The price is already in
        // the store at this point, so keeping it does not depend on the push.
        QVERIFY(sync.schedules > 0);
        QCOMPARE(sync.pushes, 0);
        QCOMPARE(f.stored(before.id).prices.get(VehicleType::moto), std::optional<Money>(250));
        QCOMPARE(f.message()->text(), QStringLiteral("Tarifs enregistrés"));
        QTRY_COMPARE(f.navigator()->depth(), 0);
        // Counted again after the page has closed, to catch a push started by the closing itself.
        QCOMPARE(sync.pushes, 0);
    }

    void aSwitchedOffTypeKeepsItsPrice() {
        Admin f;
        const Parking parking = *f.controller().activeParking();
        // A QPointer turns null when the page is deleted, which lets the test wait for the real
        // end of the first editor.
        const QPointer<ParkingEditScreen> first = f.openActiveEditor();
        // The price is typed before the type is switched off, because its field is disabled
        // afterwards.
        retype(f.find<PriceField>(QStringLiteral("price-voiture")), QStringLiteral("550"));
        // Off, then the moto off and on again: it comes back first, in the fixed order.
        f.click(QStringLiteral("accept-voiture"));
        f.click(QStringLiteral("accept-moto"));
        f.click(QStringLiteral("accept-moto"));
        auto* voiture = f.find<PriceField>(QStringLiteral("price-voiture"));
        QVERIFY(!voiture->isEnabled());
        QCOMPARE(voiture->text(), QStringLiteral("550"));
        f.click(QStringLiteral("save-prices"));

        Parking stored = f.stored(parking.id);
        QCOMPARE(stored.prices.get(VehicleType::voiture), std::optional<Money>(550));
        // The moto was accepted last but is stored first: the order is that of the types, not that
        // of the clicks. The voiture is missing here while its price of 550 is still kept.
        QCOMPARE(stored.vehicles,
                 (std::vector<VehicleType>{VehicleType::moto, VehicleType::tricycle,
                                           VehicleType::velo}));
        QTRY_COMPARE(f.navigator()->depth(), 0);
        // Leaving the navigator and being deleted are two moments. Without this wait, the lookups
        // below could find the fields of the old editor.
        QTRY_VERIFY(first.isNull());

        // Opened again: switched off with its price; switched on, the price is there to edit.
        f.openEditor(stored);
        // Looked up again, since the earlier pointer belonged to the deleted page.
        voiture = f.find<PriceField>(QStringLiteral("price-voiture"));
        QVERIFY(!voiture->isEnabled());
        QCOMPARE(voiture->text(), QStringLiteral("550"));
        f.click(QStringLiteral("accept-voiture"));
        QVERIFY(voiture->isEnabled());
        QCOMPARE(voiture->text(), QStringLiteral("550"));
        f.click(QStringLiteral("save-prices"));
        stored = f.stored(parking.id);
        // With the voiture back, the list equals `allVehicleTypes()`, order included.
        QCOMPARE(stored.vehicles, allVehicleTypes());
        QCOMPARE(stored.prices.get(VehicleType::voiture), std::optional<Money>(550));
    }

    // An emptied field of an accepted type would make it free by accident; 0 typed on purpose
    // and an emptied helmet price stay possible.
    void emptiedPrices_data() {
        // An empty `refusal` means that the save is expected to succeed. The typed text is always
        // empty or "0".
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("casque vidé") << QStringLiteral("price-helmet") << QString() << QString();
        QTest::newRow("moto vidée")
            << QStringLiteral("price-moto") << QString()
            << QStringLiteral("Prix manquant\u00A0: Moto. Tapez 0 pour une entrée gratuite.");
        QTest::newRow("moto à 0") << QStringLiteral("price-moto") << QStringLiteral("0")
                                  << QString();
    }

    void emptiedPrices() {
        QFETCH(QString, key);
        QFETCH(QString, typed);
        QFETCH(QString, refusal);
        Admin f;
        Parking parking = *f.controller().activeParking();
        // A helmet price other than zero, so that emptying the field makes a visible change from
        // 50 to 0.
        parking.helmetPrice = 50;
        f.controller().saveParking(parking);
        ParkingEditScreen* editor = f.openActiveEditor();
        auto* field = f.find<PriceField>(key);
        retype(field, typed);
        // The emptied field stays empty and does not fall back to "0"; otherwise a missing price
        // could not be told from a free entry.
        QCOMPARE(field->text(), typed);
        f.click(QStringLiteral("save-prices"));
        auto* error = f.find<QLabel>(QStringLiteral("parking-edit-error"));
        const Parking stored = f.stored(parking.id);
        // A missing price is refused in the page itself: the label shows the reason, the focus
        // returns to the field to fill in, and neither the store nor the message bar changes.
        if (!refusal.isEmpty()) {
            QVERIFY(error->isVisible());
            QCOMPARE(error->text(), refusal);
            QCOMPARE(error->property("role").toString(), QStringLiteral("error"));
            QCOMPARE(stored, parking);
            QVERIFY(f.navigator()->top() == editor);
            QCOMPARE(QApplication::focusWidget(), field);
            QVERIFY(f.message() == nullptr);
            return;
        }
        QVERIFY(!error->isVisible());
        // Each case also checks the price that was not touched: the moto stays at 100 when the
        // helmet price is emptied, the helmet at 50 when the moto goes to 0.
        if (key == u"price-helmet") {
            QCOMPARE(stored.helmetPrice, Money(0));
            QCOMPARE(stored.prices.get(VehicleType::moto), std::optional<Money>(100));
        } else {
            QCOMPARE(stored.helmetPrice, Money(50));
            QCOMPARE(stored.prices.get(VehicleType::moto), std::optional<Money>(0));
        }
    }

    void plateRequiredStoresNoEmptyPlate_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("ligne") << QStringLiteral("row");
        QTest::newRow("interrupteur") << QStringLiteral("switch");
        QTest::newRow("clavier") << QStringLiteral("keyboard");
    }

    // The row, its toggle and Space on the toggle have to give the same result. The parking starts
    // with `allowEmptyPlate` true, so the row starts unchecked, and checking it stores false.
    void plateRequiredStoresNoEmptyPlate() {
        QFETCH(QString, how);
        Admin f;
        const Parking parking = *f.controller().activeParking();
        QVERIFY(parking.allowEmptyPlate);
        f.openActiveEditor();
        auto* row = f.find<SwitchRow>(QStringLiteral("plate-required"));
        QVERIFY(!row->isChecked());
        if (how == u"row") {
            // The point is 30 px from the left of the row and the click goes to the row itself,
            // not to its toggle.
            QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(30, row->height() / 2));
        } else if (how == u"switch") {
            QTest::mouseClick(row->toggle(), Qt::LeftButton);
        } else {
            row->toggle()->setFocus(Qt::TabFocusReason);
            QTest::keyClick(row->toggle(), Qt::Key_Space);
        }
        QVERIFY(row->isChecked());
        f.click(QStringLiteral("save-prices"));
        QCOMPARE(f.stored(parking.id).allowEmptyPlate, false);
    }

    // Tab goes through every action of the editor in reading order, past the fields of the
    // types switched off; Space flips a switch and Enter saves.
    void theEditorWorksByKeyboard() {
        Admin f;
        Parking parking = *f.controller().activeParking();
        // The tricycle is left out so that its price field is disabled. Tab skips disabled
        // widgets, hence "accept-tricycle" is followed directly by "accept-velo" in the expected
        // order.
        parking = parking.copyWith(parking.name, parking.prices, 0, true,
                                   {VehicleType::moto, VehicleType::voiture, VehicleType::velo});
        f.controller().saveParking(parking);
        f.openActiveEditor();
        auto* name = f.find<QLineEdit>(QStringLiteral("parking-name"));
        name->setFocus(Qt::TabFocusReason);
        QStringList order;
        // Ten stops are expected and twelve allowed: a chain that misses "save-prices" ends in a
        // failed comparison showing the stops reached, not in an endless loop.
        for (int i = 0; i < 12; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            order << QApplication::focusWidget()->objectName();
            if (order.back() == u"save-prices") {
                break;
            }
        }
        QCOMPARE(
            order,
            (QStringList{QStringLiteral("accept-moto"), QStringLiteral("price-moto"),
                         QStringLiteral("accept-voiture"), QStringLiteral("price-voiture"),
                         QStringLiteral("accept-tricycle"), QStringLiteral("accept-velo"),
                         QStringLiteral("price-velo"), QStringLiteral("price-helmet"),
                         QStringLiteral("plate-required-switch"), QStringLiteral("save-prices")}));
        // This is the toggle, which takes the keyboard; "plate-required" without the suffix names
        // the row around it.
        auto* plate = f.find<ToggleSwitch>(QStringLiteral("plate-required-switch"));
        plate->setFocus(Qt::TabFocusReason);
        QTest::keyClick(plate, Qt::Key_Space);
        QVERIFY(plate->isChecked());
        auto* save = f.find<QPushButton>(QStringLiteral("save-prices"));
        save->setFocus(Qt::TabFocusReason);
        QTest::keyClick(save, Qt::Key_Return);
        QCOMPARE(f.stored(parking.id).allowEmptyPlate, false);
        QTRY_COMPARE(f.navigator()->depth(), 0);
    }

    void refusalsAreSaid_data() {
        // `allOff` switches off every type under a valid name, while the other two rows leave the
        // types alone, so each refusal has a single cause.
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("allOff");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("aucun type") << QStringLiteral("Gare") << true
                                    << QStringLiteral("Acceptez au moins un type de véhicule.");
        QTest::newRow("nom d'espaces")
            << QStringLiteral("   ") << false << QStringLiteral("Nom obligatoire");
        QTest::newRow("nom vide") << QString() << false << QStringLiteral("Nom obligatoire");
    }

    void refusalsAreSaid() {
        QFETCH(QString, name);
        QFETCH(bool, allOff);
        QFETCH(QString, refusal);
        Admin f;
        const Parking before = *f.controller().activeParking();
        ParkingEditScreen* editor = f.openActiveEditor();
        retype(f.find<QLineEdit>(QStringLiteral("parking-name")), name);
        if (allOff) {
            // A click flips a switch, so this loop gives "all off" only because the fixture's
            // parking accepts all four types. The check on `enabledTypes` confirms that starting
            // point.
            for (const char* key : {"moto", "voiture", "tricycle", "velo"}) {
                f.click(QStringLiteral("accept-") + QLatin1String(key));
            }
            QVERIFY(editor->enabledTypes().empty());
        }
        f.click(QStringLiteral("save-prices"));
        auto* error = f.find<QLabel>(QStringLiteral("parking-edit-error"));
        QVERIFY(error->isVisible());
        QCOMPARE(error->text(), refusal);
        QCOMPARE(f.stored(before.id), before);
        QVERIFY(f.message() == nullptr);
        QVERIFY(f.navigator()->top() == editor);
        // A refusal must leave the page ready for another try: not busy, with its button enabled.
        QVERIFY(!editor->isBusy());
        QVERIFY(f.find<QPushButton>(QStringLiteral("save-prices"))->isEnabled());

        // Mended, it saves and the message goes.
        retype(f.find<QLineEdit>(QStringLiteral("parking-name")), QStringLiteral("Gare"));
        // One accepted type is enough to save.
        if (allOff) {
            f.click(QStringLiteral("accept-moto"));
        }
        f.click(QStringLiteral("save-prices"));
        QVERIFY(!error->isVisible());
        QCOMPARE(f.stored(before.id).name, QStringLiteral("Gare"));
    }

    void aPriceOverTheMaximumShowsTheStoresMessage_data() {
        // The expected texts are taken from `checkPrices` itself, so the test follows the wording
        // of the check instead of holding a copy of it.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        Parking over;
        over.prices = PriceMap{{VehicleType::tricycle, kMaxPrice + 1}};
        QString tricycle;
        try {
            over.checkPrices();
        } catch (const UserError& error) {
            tricycle = error.message();
        }
        // The prices are cleared so that the helmet price is the only one over the limit and the
        // exception speaks of it alone.
        over.prices = {};
        over.helmetPrice = kMaxPrice + 1;
        QString helmet;
        try {
            over.checkPrices();
        } catch (const UserError& error) {
            helmet = error.message();
        }
        // An empty text would mean that `checkPrices` did not throw, and the rows would then
        // compare against nothing.
        QVERIFY(!tricycle.isEmpty() && !helmet.isEmpty());
        QTest::newRow("tricycle") << QStringLiteral("price-tricycle") << tricycle;
        QTest::newRow("casque") << QStringLiteral("price-helmet") << helmet;
    }

    void aPriceOverTheMaximumShowsTheStoresMessage() {
        QFETCH(QString, key);
        QFETCH(QString, expected);
        Admin f;
        const Parking before = *f.controller().activeParking();
        ParkingEditScreen* editor = f.openActiveEditor();
        auto* field = f.find<PriceField>(key);
        // This works only while `kMaxPrice + 1` fits in the nine digits a price field accepts; a
        // longer number would be cut before it reached the check.
        retype(field, QString::number(kMaxPrice + 1));
        f.click(QStringLiteral("save-prices"));
        QVERIFY(f.message() != nullptr);
        QCOMPARE(f.message()->text(), expected);
        // Unlike a missing name or price, which the page's own label reports, this refusal comes
        // as a failure in the message bar.
        QCOMPARE(f.message()->kind(), MessageKind::failure);
        QCOMPARE(f.stored(before.id), before);
        QVERIFY(f.navigator()->top() == editor);
        // Corrected, it saves.
        auto* save = f.find<QPushButton>(QStringLiteral("save-prices"));
        QVERIFY(save->isEnabled());
        // The maximum itself is accepted: one above is refused, `kMaxPrice` is stored.
        retype(field, QString::number(kMaxPrice));
        f.click(QStringLiteral("save-prices"));
        const Parking after = f.stored(before.id);
        // `value_or(-1)` turns a missing tricycle price into a value that cannot equal the
        // maximum, so the comparison fails instead of reading an empty optional.
        QCOMPARE(key == u"price-helmet" ? after.helmetPrice
                                        : after.prices.get(VehicleType::tricycle).value_or(-1),
                 kMaxPrice);
        QTRY_COMPARE(f.navigator()->depth(), 0);
    }

    // A storage failure leaves the owner a red bar and a button that works again; nothing
    // is stored until the retry succeeds.
    void aStorageFailureCanBeRetried() {
        Admin f;
        const Parking before = *f.controller().activeParking();
        ParkingEditScreen* editor = f.openActiveEditor();
        // RAISE(ABORT) cancels the UPDATE and hands its text to the caller as the database error,
        // so "disque plein" can be looked for in the message. Only updates of `parkings` are
        // affected; reading still works.
        f.app.data.db->exec(
            "CREATE TRIGGER refuse_parking_update BEFORE UPDATE ON parkings "
            "BEGIN SELECT RAISE(ABORT, 'disque plein'); END");
        retype(f.find<QLineEdit>(QStringLiteral("parking-name")), QStringLiteral("Gare"));
        retype(f.find<PriceField>(QStringLiteral("price-moto")), QStringLiteral("200"));
        f.click(QStringLiteral("save-prices"));

        QVERIFY(f.message() != nullptr);
        QCOMPARE(f.message()->kind(), MessageKind::failure);
        QVERIFY2(f.message()->text().contains(QStringLiteral("disque plein")),
                 qPrintable(f.message()->text()));
        QCOMPARE(f.stored(before.id), before);
        // The controller must keep the old parking as well; otherwise the application would work
        // with prices that the store refused.
        QCOMPARE(*f.controller().activeParking(), before);
        QVERIFY(f.navigator()->top() == editor);
        QVERIFY(!editor->isBusy());
        auto* save = f.find<QPushButton>(QStringLiteral("save-prices"));
        QVERIFY(save->isEnabled());

        // With the trigger gone, the same button is pressed without typing anything again: "Gare"
        // and 200 can only come from the fields, which therefore kept their content through the
        // failure.
        f.app.data.db->exec("DROP TRIGGER refuse_parking_update");
        f.click(QStringLiteral("save-prices"));
        const Parking after = f.stored(before.id);
        QCOMPARE(after.name, QStringLiteral("Gare"));
        QCOMPARE(after.prices.get(VehicleType::moto), std::optional<Money>(200));
        QCOMPARE(f.message()->text(), QStringLiteral("Tarifs enregistrés"));
        QTRY_COMPARE(f.navigator()->depth(), 0);
    }

    // ----- other pages open meanwhile

    void anOpenEntryPageFollowsPriceAndParkingChanges() {
        Admin f(/*installed=*/true, /*withShell=*/true);
        const Parking central = *f.controller().activeParking();
        Parking marche = f.controller().createParking(QStringLiteral("Marché"));
        // The moto prices all differ, 100 then 250 for the first parking and 75 for this one, so
        // the total shown tells which parking and which price the entry page is using.
        marche = marche.copyWith(marche.name, PriceMap{{VehicleType::moto, 75}}, 0, true,
                                 marche.vehicles);
        f.controller().saveParking(marche);

        auto* shell = qobject_cast<MainShell*>(f.navigator()->root());
        QVERIFY(shell != nullptr);
        QWidget* tile = child(shell, QStringLiteral("vehicle-moto"));
        QVERIFY(tile != nullptr);
        QTest::mouseClick(tile, Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<VehicleEntryScreen*>(f.navigator()->top()) != nullptr);
        // Guards the page while others open and close over it. The later comparisons with
        // `entry.data()` require the same page to come back, not a new one in its place.
        const QPointer<VehicleEntryScreen> entry =
            qobject_cast<VehicleEntryScreen*>(f.navigator()->top());
        QCOMPARE(entry->total(), Money(100));

        // The price changes over the open entry page, whose shell rebuilds underneath.
        f.openEditor(central);
        retype(f.find<PriceField>(QStringLiteral("price-moto")), QStringLiteral("250"));
        // The price and the plate rule change in a single save, so the entry page has to take over
        // both.
        f.click(QStringLiteral("plate-required-switch"));
        f.click(QStringLiteral("save-prices"));
        // Once the editor has closed, the entry page is on top again, now with the new price in
        // its total.
        QTRY_VERIFY(f.navigator()->top() == entry.data());
        QCOMPARE(entry->total(), Money(250));
        // The plate is now required there: an empty one is refused, nothing is stored.
        QTest::mouseClick(child(entry, QStringLiteral("helmet-0")), Qt::LeftButton);
        QTest::mouseClick(child(entry, QStringLiteral("save-print")), Qt::LeftButton);
        QTRY_COMPARE(
            entry->error(),
            std::optional<QString>(QStringLiteral("Immatriculation obligatoire dans ce parking.")));
        // Counted in the table itself, so a vehicle entry stored despite the message would be
        // noticed.
        QCOMPARE(f.app.data.count("SELECT COUNT(*) FROM parking_sessions"), 0);

        // Another parking is made active over it: the page follows the new one.
        f.openList();
        QTRY_VERIFY(cardOf(f, marche) != nullptr);
        QTest::mouseClick(child(cardOf(f, marche), QStringLiteral("use-parking")), Qt::LeftButton);
        QCOMPARE(f.controller().activeParking()->id, marche.id);
        // Choosing a parking leaves the list open, so it is closed here by hand to uncover the
        // entry page.
        QVERIFY(f.navigator()->top()->goBack());
        QTRY_VERIFY(f.navigator()->top() == entry.data());
        QCOMPARE(entry->total(), Money(75));
        QVERIFY(entry->goBack());
        QTRY_COMPARE(f.navigator()->depth(), 0);
        // The tile is looked up afresh: the shell may have rebuilt its content since `tile` was
        // taken, and the old pointer could be dangling.
        QTRY_VERIFY(child(shell, QStringLiteral("vehicle-moto")) != nullptr);
    }
};

// Supplies `main`, which creates the application object and runs the slots. The `.moc` file has to
// be included below because a class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_MAIN(TestParkingsScreens)
#include "test_parkings_screens.moc"
