/*
 * Drives the accounts page, its creation dialog, the PIN page and the login through real widgets,
 * with mouse clicks and key presses. Each test builds its own Accounts, adds the users it needs
 * and only then opens the page, which reads the list after it has been pushed. Widgets are found
 * by object name. Outcomes are checked both on screen, through cards() and message(), and in the
 * store, through stored(), roleOf() or a fresh login. Page loads, dialogs and focus changes take a
 * few turns of the event loop, hence the many QTRY checks.
 */
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QtTest>

#include "app/change_pin_screen.h"
#include "app/login_screen.h"
#include "app/users_screen.h"
#include "support/app_fixture.h"
#include "support/app_look.h"
#include "support/page_window.h"
#include "ui/initial_badge.h"
#include "ui/message_bar.h"
#include "ui/overlay_dialog.h"
#include "ui/pin_pad.h"
#include "ui/segmented_choice.h"
#include "ui/spinner.h"
#include "ui/tambelio_theme.h"
#include "ui/title_bar.h"

using namespace tambelio;
using testing::child;
using testing::PageWindow;

namespace {

// An installation with Awa (administrator, PIN 1234) signed in and the accounts page pushed
// over the shell in a 560 × 940 window.
struct Accounts {
    // Declared before the window so that it is destroyed after it: the pages in the window are
    // built on this fixture's controller.
    testing::AppFixture app;
    AppUser awa;
    std::unique_ptr<PageWindow> window;
    // Turns null by itself when the page is deleted, where a raw pointer would dangle.
    QPointer<UsersScreen> screen;

    Accounts() {
        // Awa is the only account until add() is called; tests that expect {"Awa"} in the store
        // rest on this.
        awa = app.installed();
        app.auth->login(awa, QStringLiteral("1234"));
    }

    // The default PIN matters to changePinTypedTwice(), which checks that 1111 no longer signs in
    // after the change.
    AppUser add(const QString& name, UserRole role, const QString& pin = QStringLiteral("1111")) {
        return app.addUser(name, pin, role);
    }

    void show() {
        window = std::make_unique<PageWindow>();
        screen = new UsersScreen(*app.controller);
        window->push(screen);
        // users() has no value until the first read is done; looking for cards before that would
        // find none.
        QTRY_VERIFY(screen->users().has_value());
    }

    QWidget* column() const { return window->frame.column(); }

    // The names on the cards, top to bottom.
    QStringList cards() const {
        QList<QWidget*> shown;
        for (QFrame* card : screen->findChildren<QFrame*>()) {
            // QLabel is a QFrame too, so the search also returns the labels inside the cards. Only
            // frames with a userId property are taken as cards.
            if (card->property("userId").isValid() && card->isVisible()) {
                shown << card;
            }
        }
        // findChildren() follows the object tree, not the layout, so the order on screen has to
        // come from y(). That value is relative to the parent, which suits cards laid out in the
        // same container.
        std::sort(shown.begin(), shown.end(),
                  [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
        QStringList names;
        for (QWidget* card : shown) {
            // Drops the prefix "account-", 8 characters long: "account-Awa" becomes "Awa".
            names << card->objectName().mid(8);
        }
        return names;
    }

    // Names in the store's own order, unsorted, so comparisons with a list depend on that order as
    // well.
    QStringList stored() const {
        QStringList names;
        for (const AppUser& u : app.data.store->users()) {
            names << u.name;
        }
        return names;
    }

    QWidget* card(const QString& name) const {
        for (QWidget* c : screen->findChildren<QFrame*>(QStringLiteral("account-") + name)) {
            // A hidden card of the same name is passed over, as in cards().
            if (c->property("userId").isValid() && c->isVisible()) {
                return c;
            }
        }
        return nullptr;
    }

    // Chooses an entry of the card's menu, as the menu does once it is open.
    void choose(const QString& name, const char* action) const {
        QWidget* c = card(name);
        QVERIFY2(c != nullptr, qPrintable(name));
        // The menu is looked up inside the card, since each card has one under this same object
        // name.
        auto* menu = child<QMenu>(c, QStringLiteral("account-actions"));
        QAction* item = menu->findChild<QAction*>(QString::fromLatin1(action));
        QVERIFY(item != nullptr);
        item->trigger();
    }

    // Runs the events already queued by the click but does not wait for the outcome; callers
    // follow with a QTRY check on the cards or the message.
    void deactivate(const QString& name) const {
        choose(name, "account-deactivate");
        QTest::qWait(0);
        QCoreApplication::processEvents();
    }

    OverlayDialog* dialog() const {
        for (auto* d : column()->findChildren<OverlayDialog*>(QStringLiteral("dialog"))) {
            // A dialog on its way out still exists as a widget, so it is skipped: a null result
            // means that none is open, not that the last one has been deleted.
            if (!d->isClosing()) {
                return d;
            }
        }
        return nullptr;
    }
    template <typename T = QWidget>
    T* field(const char* key) const {
        // Searches the open dialog alone, so the result is null once the dialog starts to close.
        // Fetch the fields before clicking its buttons.
        OverlayDialog* d = dialog();
        return d != nullptr ? child<T>(d, QString::fromLatin1(key)) : nullptr;
    }

    QString message() const {
        // No bar and a hidden bar both give an empty string, so comparing with QString() checks
        // that nothing is being said.
        MessageBar* bar = MessageBar::current(column());
        return bar != nullptr && bar->isVisible() ? bar->text() : QString();
    }

    void openDialog() const {
        QTest::mouseClick(child(screen, QStringLiteral("add-user")), Qt::LeftButton);
        QTRY_VERIFY(dialog() != nullptr);
    }
};

// Reads the role from the store rather than from the card. An account that is missing gives
// "absent", which shows up plainly in a failed comparison.
QString roleOf(const Accounts& a, const QString& name) {
    for (const AppUser& u : a.app.data.store->users()) {
        if (u.name == name) {
            return label(u.role);
        }
    }
    return QStringLiteral("absent");
}

// All the keys go to the widget given, even if the focus moves on meanwhile. The conversion to
// Latin-1 is enough for the PIN digits typed here.
void typeOn(QWidget* target, const QString& keys) {
    for (QChar c : keys) {
        QTest::keyClick(target, c.toLatin1());
    }
}

// Null while no widget of the application has the focus, so tests wait for the expected widget
// before they type into this one.
QWidget* focused() {
    return QApplication::focusWidget();
}

}  // namespace

// Qt Test runs each private slot as a test; a slot ending in _data fills the table for its
// namesake, which then runs once per row.
class TestAccountsScreens : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the tests; if it fails, Qt Test runs none of them.
    void initTestCase() { QVERIFY(testing::applyAppLook()); }

    void listOfAccounts() {
        // The page is opened by hand here because show() returns only after the list is read, too
        // late to see the spinner.
        Accounts a;
        a.add(QStringLiteral("zoé"), UserRole::gardien);
        a.add(QStringLiteral("Bakary"), UserRole::gardien);
        a.add(QStringLiteral("Moussa"), UserRole::admin);
        a.window = std::make_unique<PageWindow>();
        a.screen = new UsersScreen(*a.app.controller);
        a.window->push(a.screen);
        // The spinner shows until the list has been read.
        QVERIFY(!a.screen->users());
        auto* spinner = child<Spinner>(a.screen, QStringLiteral("accounts-spinner"));
        QVERIFY(spinner != nullptr && spinner->isVisible());
        QTRY_VERIFY(a.screen->users().has_value());
        QVERIFY(!spinner->isVisible());

        QCOMPARE(child<TitleBar>(a.screen, QStringLiteral("title-bar"))->title(),
                 QStringLiteral("Comptes"));
        auto* addButton = child<QPushButton>(a.screen, QStringLiteral("add-user"));
        QCOMPARE(addButton->text(), QStringLiteral("Ajouter"));
        QVERIFY(addButton->isVisible());
        // Administrators come first, then guards, by name within each group. The accounts were
        // added in another order, so the page must have sorted them.
        QCOMPARE(a.cards(), QStringList({"Awa", "Moussa", "Bakary", "zoé"}));

        QWidget* zoe = a.card(QStringLiteral("zoé"));
        QCOMPARE(child<QLabel>(zoe, QStringLiteral("account-name"))->text(), QStringLiteral("zoé"));
        QCOMPARE(child<QLabel>(zoe, QStringLiteral("account-role"))->text(),
                 QStringLiteral("Gardien"));
        auto* guardBadge = child<InitialBadge>(zoe, QStringLiteral("initial-badge"));
        // The badge raises the initial, "zoé" giving "Z", while the card's name stays as stored.
        QCOMPARE(guardBadge->letter(), QStringLiteral("Z"));
        // fromRgba() keeps the tint's alpha, which fromRgb() would replace with full opacity.
        QCOMPARE(guardBadge->fill(), QColor::fromRgba(colors::kNavyTint));
        QWidget* moussa = a.card(QStringLiteral("Moussa"));
        QCOMPARE(child<QLabel>(moussa, QStringLiteral("account-role"))->text(),
                 QStringLiteral("Administrateur"));
        auto* adminBadge = child<InitialBadge>(moussa, QStringLiteral("initial-badge"));
        QCOMPARE(adminBadge->letter(), QStringLiteral("M"));
        QCOMPARE(adminBadge->fill(), QColor::fromRgb(colors::kAmber));

        // The "more" button opens the card's menu with its two entries.
        auto* menu = child<QMenu>(zoe, QStringLiteral("account-actions"));
        QStringList entries;
        for (QAction* action : menu->actions()) {
            entries << action->text();
        }
        QCOMPARE(entries, QStringList({"Changer le PIN", "Désactiver"}));
        // The click has to return while the menu is open; a menu run with a blocking exec() would
        // hold the test here.
        QTest::mouseClick(child(zoe, QStringLiteral("account-more")), Qt::LeftButton);
        QTRY_VERIFY(menu->isVisible());
        menu->close();
    }

    void createAccount_data() {
        // "typedName" is what the keys send; "name" is what the field, the card and the store must
        // then hold. In the last row only the "j" changes: "de" and "la" keep their small letters.
        QTest::addColumn<QString>("typedName");
        QTest::addColumn<bool>("chooseAdmin");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("role");
        QTest::newRow("role left on Gardien") << "Moussa" << false << "Moussa"
                                              << "Gardien";
        QTest::newRow("Admin chosen") << "Fatou" << true << "Fatou"
                                      << "Administrateur";
        QTest::newRow("first letter raised, the rest as typed")
            << "jean de la Fontaine" << false << "Jean de la Fontaine"
            << "Gardien";
    }
    void createAccount() {
        QFETCH(QString, typedName);
        QFETCH(bool, chooseAdmin);
        QFETCH(QString, name);
        QFETCH(QString, role);
        Accounts a;
        a.show();
        a.openDialog();
        OverlayDialog* dialog = a.dialog();
        QCOMPARE(child<QLabel>(dialog, QStringLiteral("dialog-title"))->text(),
                 QStringLiteral("Nouveau compte"));
        auto* nameField = a.field<QLineEdit>("user-name");
        auto* pinField = a.field<QLineEdit>("user-pin");
        QCOMPARE(nameField->placeholderText(), QStringLiteral("Nom"));
        QCOMPARE(pinField->placeholderText(), QStringLiteral("Code PIN (4 chiffres)"));
        // No click comes before this: the dialog itself must give the name field the focus.
        QTRY_COMPARE(focused(), nameField);
        auto* roleChoice = a.field<SegmentedChoice>("user-role");
        // Index 0 is the guard and 1 the administrator. The first table row relies on 0 being
        // chosen from the start.
        QCOMPARE(roleChoice->chosen(), std::optional<int>(0));
        QCOMPARE(roleChoice->segment(0)->text(), QStringLiteral("Gardien"));
        QCOMPARE(roleChoice->segment(1)->text(), QStringLiteral("Admin"));

        testing::typeText(nameField, typedName);
        QCOMPARE(nameField->text(), name);
        // Digits only, four at most, hidden.
        testing::typeText(pinField, QStringLiteral("2a4 68 9"));
        // Of "2a4 68 9" the letter and the spaces are dropped, leaving 2, 4, 6, 8 and 9; the 9 is
        // a fifth digit and is refused.
        QCOMPARE(pinField->text(), QStringLiteral("2468"));
        QCOMPARE(pinField->echoMode(), QLineEdit::Password);
        // The field is passed along so that a style setting made for it counts in the answer.
        QCOMPARE(
            pinField->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, pinField),
            0x2022);
        if (chooseAdmin) {
            QTest::mouseClick(a.field("role-admin"), Qt::LeftButton);
            QCOMPARE(roleChoice->chosen(), std::optional<int>(1));
        }
        QTest::mouseClick(dialog->button(QStringLiteral("user-ok")), Qt::LeftButton);
        QTRY_VERIFY(a.dialog() == nullptr);
        QTRY_VERIFY(a.cards().contains(name));
        // Also guards the lookup below: a missing account would give "absent" and end the test
        // before the iterator is dereferenced.
        QCOMPARE(roleOf(a, name), role);

        // The new account signs in with its PIN; an administrator then is one.
        const auto users = a.app.data.store->users();
        const auto created = std::find_if(users.begin(), users.end(),
                                          [&](const AppUser& u) { return u.name == name; });
        // Awa is an administrator, so she has to be signed out for isAdmin() to speak of the new
        // account.
        a.app.auth->logout();
        QVERIFY(a.app.auth->login(*created, QStringLiteral("2468")));
        QCOMPARE(a.app.auth->isAdmin(), chooseAdmin);
    }

    void dialogKeepsWhatWasTypedOnAnError_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("pin");
        QTest::addColumn<QString>("error");
        // Spaces alone count as no name, yet the field must still hold them after the error.
        QTest::newRow("blank name") << "   "
                                    << "1234"
                                    << "Nom obligatoire";
        // With both fields wrong the name's error is the one shown.
        QTest::newRow("no name, no PIN") << ""
                                         << ""
                                         << "Nom obligatoire";
        QTest::newRow("three digits") << "Moussa"
                                      << "123"
                                      << "Le PIN doit avoir 4 à 6 chiffres";
    }
    void dialogKeepsWhatWasTypedOnAnError() {
        QFETCH(QString, name);
        QFETCH(QString, pin);
        QFETCH(QString, error);
        Accounts a;
        a.show();
        a.openDialog();
        // A QPointer, so that the end of the test can wait for the dialog to be deleted and not
        // merely closing.
        QPointer<OverlayDialog> dialog = a.dialog();
        auto* nameField = a.field<QLineEdit>("user-name");
        auto* pinField = a.field<QLineEdit>("user-pin");
        auto* errorLabel = a.field<QLabel>("user-error");
        QVERIFY(!errorLabel->isVisible());
        testing::typeText(nameField, name);
        testing::typeText(pinField, pin);
        // Moves the role off its default; otherwise a form that had been reset would look the same
        // as one that was kept.
        QTest::mouseClick(a.field("role-admin"), Qt::LeftButton);
        QTest::mouseClick(dialog->button(QStringLiteral("user-ok")), Qt::LeftButton);
        // A fixed wait, since the expected result is that the dialog stays: there is no change to
        // wait for. It gives a wrongly closing dialog time to show itself.
        QTest::qWait(50);

        QVERIFY(dialog && !dialog->isClosing());
        QCOMPARE(a.dialog(), dialog.data());
        QVERIFY(errorLabel->isVisible());
        QCOMPARE(errorLabel->text(), error);
        QCOMPARE(nameField->text(), name);
        QCOMPARE(pinField->text(), pin);
        QCOMPARE(a.field<SegmentedChoice>("user-role")->chosen(), std::optional<int>(1));
        QCOMPARE(a.stored(), QStringList({"Awa"}));
        // The card grew to hold the error: nothing of the form is squeezed or cut off.
        QWidget* card = child(dialog, QStringLiteral("dialog-card"));
        // A widget whose height depends on its width, such as a wrapping label, is measured at its
        // present width; its size hint may assume another one.
        const auto needed = [](QWidget* w) {
            return w->hasHeightForWidth() ? w->heightForWidth(w->width()) : w->sizeHint().height();
        };
        QTRY_VERIFY(card->height() >= needed(card));
        for (QWidget* w : {static_cast<QWidget*>(errorLabel), a.field("user-role"),
                           static_cast<QWidget*>(dialog->button(QStringLiteral("user-ok")))}) {
            // Positions are mapped into the card's coordinates, as the widgets may sit in nested
            // containers.
            QVERIFY(card->rect().contains(QRect(w->mapTo(card, QPoint(0, 0)), w->size())));
            QVERIFY2(w->height() >= needed(w), qPrintable(w->objectName()));
        }

        // Put right, the same dialog creates.
        nameField->setText(QStringLiteral("Moussa"));
        pinField->setText(QStringLiteral("4321"));
        QTest::mouseClick(dialog->button(QStringLiteral("user-ok")), Qt::LeftButton);
        QTRY_VERIFY(dialog.isNull());
        QTRY_COMPARE(a.cards(), QStringList({"Awa", "Moussa"}));
    }

    void cancelChangesNothing() {
        Accounts a;
        a.show();
        a.openDialog();
        // Both values would be accepted, so only the Cancel button can be the reason that nothing
        // is stored.
        testing::typeText(a.field("user-name"), QStringLiteral("Moussa"));
        testing::typeText(a.field("user-pin"), QStringLiteral("1234"));
        QTest::mouseClick(a.dialog()->button(QStringLiteral("user-cancel")), Qt::LeftButton);
        QTRY_VERIFY(a.dialog() == nullptr);
        QCOMPARE(a.stored(), QStringList({"Awa"}));
        QCOMPARE(a.cards(), QStringList({"Awa"}));
    }

    // Awa (signed in) and Zoé are administrators; `order` is the order of the clicks.
    void oneAdministratorAlwaysRemains_data() {
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("Zoé then Awa herself") << QStringList{"Zoé", "Awa"} << QStringList{"Awa"};
        // Awa may remove her own account while signed in, as long as another administrator is
        // left.
        QTest::newRow("Awa herself then Zoé") << QStringList{"Awa", "Zoé"} << QStringList{"Zoé"};
    }
    void oneAdministratorAlwaysRemains() {
        QFETCH(QStringList, order);
        QFETCH(QStringList, left);
        Accounts a;
        a.add(QStringLiteral("Zoé"), UserRole::admin);
        a.show();
        QCOMPARE(a.cards(), QStringList({"Awa", "Zoé"}));

        a.deactivate(order[0]);
        // The first removal goes through without a message; the second meets the last
        // administrator and is refused, whichever of the two that is.
        QTRY_COMPARE(a.cards(), left);
        QCOMPARE(a.message(), QString());
        a.deactivate(order[1]);
        QTRY_COMPARE(a.message(), QStringLiteral("Il faut garder au moins un administrateur."));
        QCOMPARE(MessageBar::current(a.column())->kind(), MessageKind::failure);
        QCOMPARE(a.cards(), left);
        QCOMPARE(a.stored(), left);
        // Whoever went, Awa stays signed in until she signs out.
        QCOMPARE(a.app.auth->currentUser()->name, QStringLiteral("Awa"));
        QVERIFY(a.app.auth->isAdmin());
    }

    // Two accounts pages opened on the same two administrators: each list still shows both
    // when the second click comes. The stored accounts decide, so one administrator remains.
    void aStaleListCannotLetTheLastAdministratorGo() {
        Accounts a;
        const AppUser zoe = a.add(QStringLiteral("Zoé"), UserRole::admin);
        a.show();
        // `first` keeps hold of the lower page, because a.screen is about to name the upper one,
        // on which cards(), choose() and deactivate() then work.
        QPointer<UsersScreen> first = a.screen;
        a.screen = new UsersScreen(*a.app.controller);
        a.window->push(a.screen);
        QTRY_VERIFY(a.screen->users().has_value());
        QCOMPARE(a.screen->users()->size(), std::size_t{2});
        QCOMPARE(first->users()->size(), std::size_t{2});

        // The page below lets Zoé go; this one has not read the accounts since.
        first->remove(zoe);
        // Confirms the starting point: the upper list still counts two administrators, so a check
        // made on that list alone would let Awa go.
        QCOMPARE(a.screen->users()->size(), std::size_t{2});
        a.deactivate(QStringLiteral("Awa"));
        QTRY_COMPARE(a.message(), QStringLiteral("Il faut garder au moins un administrateur."));
        QCOMPARE(a.stored(), QStringList({"Awa"}));
        QVERIFY(a.app.data.store->hasAdmin());
        // The refusal shows the accounts as they are now.
        QCOMPARE(a.cards(), QStringList({"Awa"}));
    }

    void deactivatedGuardLeavesListAndLogin() {
        Accounts a;
        a.add(QStringLiteral("Moussa"), UserRole::gardien);
        ParkingSession stay;
        // A stay recorded under Moussa's name before he goes, to check that removing an account
        // leaves past stays as they were.
        stay.ticketNumber = a.app.controller->sessions()->nextTicketBase();
        stay.enteredAt = testing::at("2025-03-14T07:30:00.000");
        stay.enteredBy = QStringLiteral("Moussa");
        stay.price = 100;
        const std::int64_t id = a.app.controller->sessions()->save(stay);
        a.show();
        QCOMPARE(a.cards(), QStringList({"Awa", "Moussa"}));

        a.deactivate(QStringLiteral("Moussa"));
        QTRY_COMPARE(a.cards(), QStringList({"Awa"}));
        QCOMPARE(a.message(), QString());
        // enteredBy holds the name as text, so it must survive without the account.
        QCOMPARE(a.app.controller->sessions()->findById(id)->enteredBy, QStringLiteral("Moussa"));

        a.app.auth->logout();
        // Built after the removal, so its list of users is read from the accounts that remain.
        LoginScreen login(*a.app.controller);
        login.resize(560, 940);
        login.show();
        QVERIFY(QTest::qWaitForWindowExposed(&login));
        // Finding Awa first shows that the list is filled; without that, Moussa's absence would
        // prove nothing.
        QVERIFY(child(&login, QStringLiteral("user-Awa")) != nullptr);
        QVERIFY(child(&login, QStringLiteral("user-Moussa")) == nullptr);
    }

    void changePinTypedTwice() {
        Accounts a;
        // This copy keeps the salt from before the change, to compare with the stored one at the
        // end.
        const AppUser moussa = a.add(QStringLiteral("Moussa"), UserRole::gardien);
        a.show();
        a.choose(QStringLiteral("Moussa"), "account-change-pin");
        QTRY_VERIFY(qobject_cast<ChangePinScreen*>(a.window->navigator->top()) != nullptr);
        auto* page = qobject_cast<ChangePinScreen*>(a.window->navigator->top());
        QTRY_VERIFY(page->isVisible());
        QCOMPARE(child<TitleBar>(page, QStringLiteral("title-bar"))->title(),
                 QStringLiteral("PIN de Moussa"));
        QCOMPARE(page->heading(), QStringLiteral("Nouveau code"));
        QTRY_COMPARE(focused(), page->pinPad());

        // Different codes: back to the first step, on an emptied pad.
        typeOn(focused(), QStringLiteral("2468"));
        QTRY_COMPARE(page->heading(), QStringLiteral("Confirmez le code"));
        // The pad is asked for again after each step, so the checks hold whether the page empties
        // its pad or puts in a new one.
        QPointer<PinPad> first = page->pinPad();
        QVERIFY(first->digits().isEmpty());
        QCOMPARE(focused(), first.data());
        typeOn(focused(), QStringLiteral("1357"));
        QTRY_COMPARE(page->heading(), QStringLiteral("Nouveau code"));
        QVERIFY(!page->isConfirming());
        QCOMPARE(page->pinPad()->message(), QStringLiteral("Codes différents"));
        QVERIFY(page->pinPad()->digits().isEmpty());
        // One mismatch gives exactly one shake, along with the message.
        QCOMPARE(page->pinPad()->shakeCount(), 1);

        // The same code twice: saved, the page closes with the green message.
        QPointer<ChangePinScreen> open = page;
        typeOn(focused(), QStringLiteral("9753"));
        QTRY_COMPARE(page->heading(), QStringLiteral("Confirmez le code"));
        // The message about different codes must be gone once the next attempt reaches its second
        // step.
        QCOMPARE(page->pinPad()->message(), QString());
        QCOMPARE(focused(), page->pinPad());
        typeOn(focused(), QStringLiteral("9753"));
        QTRY_COMPARE(a.message(), QStringLiteral("Code PIN modifié"));
        QCOMPARE(MessageBar::current(a.column())->kind(), MessageKind::success);
        QTRY_VERIFY(open.isNull());
        QCOMPARE(a.window->navigator->top(), a.screen.data());

        // The account, as the login screen reads it again, signs in with the new code only.
        a.app.auth->logout();
        // Moussa was added after Awa and comes last; the id check below confirms it.
        const AppUser stored = a.app.data.store->users().back();
        QCOMPARE(stored.id, moussa.id);
        // A new salt shows that the PIN was hashed afresh.
        QVERIFY(stored.salt != moussa.salt);
        QVERIFY(!a.app.auth->login(stored, QStringLiteral("1111")));
        // 2468 was typed at the first step but never confirmed, so it must not have been saved.
        QVERIFY(!a.app.auth->login(stored, QStringLiteral("2468")));
        QVERIFY(a.app.auth->login(stored, QStringLiteral("9753")));
    }

    // From "Ajouter" to "Créer" with Tab, typing and Enter only.
    void creationByKeyboardAlone_data() {
        QTest::addColumn<bool>("enterInPin");
        QTest::newRow("Enter on Créer") << false;
        QTest::newRow("Enter in the PIN field") << true;
    }
    void creationByKeyboardAlone() {
        QFETCH(bool, enterInPin);
        Accounts a;
        a.show();
        auto* addButton = child<QPushButton>(a.screen, QStringLiteral("add-user"));
        // Focus is set by hand only to start; from here to the second card the first row uses keys
        // alone.
        addButton->setFocus(Qt::TabFocusReason);
        QTest::keyClick(addButton, Qt::Key_Return);
        QTRY_VERIFY(a.dialog() != nullptr);
        QTRY_COMPARE(focused(), a.field("user-name"));
        testing::typeText(focused(), QStringLiteral("fatou"));
        QTest::keyClick(focused(), Qt::Key_Tab);
        QCOMPARE(focused(), a.field("user-pin"));
        typeOn(focused(), QStringLiteral("8080"));
        QTest::keyClick(focused(), Qt::Key_Tab);
        // Expected Tab order: name, PIN, Gardien, Admin, Cancel, OK. A new field in the dialog has
        // to be added to this walk.
        QCOMPARE(focused(), a.field("role-gardien"));
        QTest::keyClick(focused(), Qt::Key_Tab);
        QCOMPARE(focused(), a.field("role-admin"));
        // Enter on a segment must choose it and not submit the form, or the steps below would find
        // no dialog.
        QTest::keyClick(focused(), Qt::Key_Return);
        QCOMPARE(a.field<SegmentedChoice>("user-role")->chosen(), std::optional<int>(1));
        if (enterInPin) {
            // Goes straight back to the PIN field. Admin is already chosen, so both rows end with
            // the same role.
            a.field("user-pin")->setFocus(Qt::BacktabFocusReason);
            QTest::keyClick(focused(), Qt::Key_Return);
        } else {
            QTest::keyClick(focused(), Qt::Key_Tab);
            QCOMPARE(focused(), a.field("user-cancel"));
            QTest::keyClick(focused(), Qt::Key_Tab);
            QCOMPARE(focused(), a.field("user-ok"));
            QTest::keyClick(focused(), Qt::Key_Return);
        }
        QTRY_VERIFY(a.dialog() == nullptr);
        // "fatou" was typed; the card shows the name with its capital.
        QTRY_COMPARE(a.cards(), QStringList({"Awa", "Fatou"}));
        QCOMPARE(roleOf(a, QStringLiteral("Fatou")), QStringLiteral("Administrateur"));
    }

    // Tab reaches the pad's keys and Enter presses them; Escape leaves without a change.
    void pinPageByKeyboardAlone() {
        Accounts a;
        const AppUser moussa = a.add(QStringLiteral("Moussa"), UserRole::gardien);
        a.show();
        a.choose(QStringLiteral("Moussa"), "account-change-pin");
        QTRY_VERIFY(qobject_cast<ChangePinScreen*>(a.window->navigator->top()) != nullptr);
        QPointer<ChangePinScreen> page = qobject_cast<ChangePinScreen*>(a.window->navigator->top());
        QTRY_COMPARE(focused(), page->pinPad());
        QStringList reached;
        // The limit of 20 ends the loop if Tab never reaches the key; the comparison after it then
        // fails with the name of the widget reached.
        for (int i = 0; i < 20 && focused()->objectName() != u"pin-5"; ++i) {
            QTest::keyClick(focused(), Qt::Key_Tab);
            reached << focused()->objectName();
        }
        QCOMPARE(focused()->objectName(), QStringLiteral("pin-5"));
        // Makes sure that the key belongs to this page and not to another pad.
        QVERIFY(page->isAncestorOf(focused()));
        QTest::keyClick(focused(), Qt::Key_Return);
        QCOMPARE(page->pinPad()->digits(), QStringLiteral("5"));
        // Sent to the digit key, not to the pad, so Escape has to work from wherever the focus is
        // in the page.
        QTest::keyClick(focused(), Qt::Key_Escape);
        QTRY_VERIFY(page.isNull());
        // The typed 5 must have left no trace: the hash equals the one in the copy taken before
        // the page opened.
        QCOMPARE(a.app.data.store->users().back().pinHash, moussa.pinHash);
    }

    // The card's menu opens with Enter and its entries are chosen with the arrows.
    void cardMenuByKeyboard() {
        Accounts a;
        a.add(QStringLiteral("Moussa"), UserRole::gardien);
        a.show();
        QWidget* more = child(a.card(QStringLiteral("Moussa")), QStringLiteral("account-more"));
        more->setFocus(Qt::TabFocusReason);
        QTest::keyClick(more, Qt::Key_Return);
        auto* menu =
            child<QMenu>(a.card(QStringLiteral("Moussa")), QStringLiteral("account-actions"));
        QTRY_VERIFY(menu->isVisible());
        // The menu opens with no entry active: the first Down goes to "Changer le PIN", the second
        // to "Désactiver".
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Down);
        QCOMPARE(menu->activeAction()->text(), QStringLiteral("Désactiver"));
        QTest::keyClick(menu, Qt::Key_Return);
        QTRY_COMPARE(a.cards(), QStringList({"Awa"}));
        QCOMPARE(a.stored(), QStringList({"Awa"}));
    }

    // The name's Enter moves on to the PIN; an error keeps the keyboard in the dialog.
    void dialogEnterKeys() {
        Accounts a;
        a.show();
        a.openDialog();
        QTRY_COMPARE(focused(), a.field("user-name"));
        QTest::keyClick(focused(), Qt::Key_Return);
        QCOMPARE(focused(), a.field("user-pin"));
        // Enter in the PIN field submits the form. The name is still empty, so its error appears
        // and the dialog stays open.
        QTest::keyClick(focused(), Qt::Key_Return);
        QCOMPARE(a.field<QLabel>("user-error")->text(), QStringLiteral("Nom obligatoire"));
        QVERIFY(a.dialog()->isAncestorOf(focused()));
    }
};

// Supplies main() with a QApplication. The .moc file is included because the Q_OBJECT class is
// defined in this source file and not in a header.
QTEST_MAIN(TestAccountsScreens)
#include "test_accounts_screens.moc"
