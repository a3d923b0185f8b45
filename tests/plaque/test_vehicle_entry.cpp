/*
 * Takes the vehicle entry page from its form to the printed tickets, with a SQLite database, a
 * scripted printer and a clock the tests set. A test builds an EntryFixture, opens the page for a
 * vehicle type, finds the widgets by object name through key(), textOf() and click(), then
 * compares the page, the stored stay and the bytes sent to the printer. Saving leads to phase two,
 * where the client ticket prints by itself and the other tickets wait for the guard. Printing is
 * asynchronous, so tests wait for its result before they use the phase two buttons.
 */
#include <SQLiteCpp/Database.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

#include "escpos_reader.h"
#include "plaque/vehicle_entry_screen.h"
#include "support/app_fixture.h"
#include "support/app_look.h"
#include "support/beside_message.h"
#include "support/page_window.h"
#include "tickets/ticket_qr.h"
#include "tickets/ticket_sheet.h"
#include "tickets/ticket_view.h"
#include "ui/message_bar.h"
#include "ui/segmented_choice.h"

using namespace tambelio;
using namespace tambelio::testing;

namespace {

// Chosen by the fixture, or later by a test that starts without a printer and has to recover.
const BtDevice kPos58{QStringLiteral("POS-58"), QStringLiteral("printer:POS-58")};

// An installed park with prices moto 200, voiture 500, tricycle 300 (no bicycle price), helmets
// at 100, a signed-in guard and the scripted printer chosen.
struct EntryFixture {
    AppFixture app;
    // Not owned: it points into the printer service held by `app`. Tests script its answers here
    // and read the jobs in `written`.
    ScriptedPrinterApi* api;
    // Declared last, so the window is destroyed before the services in `app` that its pages were
    // given.
    std::unique_ptr<PageWindow> window;

    // `allowEmptyPlate` is the parking's rule on a missing plate. With `printerChosen` false the
    // client ticket fails for want of a printer, which is how the tests reach the failure side of
    // phase two.
    explicit EntryFixture(bool allowEmptyPlate = true, bool printerChosen = true) {
        app.installed();
        // A copy, saved again below with new prices, helmet price and plate rule; name and
        // vehicles are passed on unchanged.
        const Parking parking = *app.controller->activeParking();
        app.controller->saveParking(parking.copyWith(parking.name,
                                                     PriceMap{{VehicleType::moto, 200},
                                                              {VehicleType::voiture, 500},
                                                              {VehicleType::tricycle, 300}},
                                                     100, allowEmptyPlate, parking.vehicles));
        const AppUser guard =
            app.addUser(QStringLiteral("Koffi"), QStringLiteral("5678"), UserRole::gardien);
        QVERIFY(app.auth->login(guard, QStringLiteral("5678")));
        // The cast is not checked at run time: it holds as long as the fixture's printer is built
        // on a ScriptedPrinterApi.
        api = static_cast<ScriptedPrinterApi*>(&app.side->printer.api());
        // Keeps the pause before a new attempt short, since several tests make the printer refuse.
        app.side->printer.setRetryPause(std::chrono::milliseconds(50));
        if (printerChosen) {
            QCoro::waitFor(app.side->printer.select(kPos58));
        }
        window = std::make_unique<PageWindow>();
    }

    // Pushes a new page and returns it. `outcome`, when given, receives the shared result of the
    // push: `done` turns true when the page ends, and `value` then holds the saved stay, or
    // nothing after going back.
    VehicleEntryScreen* open(VehicleType type, std::shared_ptr<Outcome>* outcome = nullptr) {
        auto* screen =
            new VehicleEntryScreen(type, app.side->ocr, *app.controller->sessions(),
                                   app.side->printer, app.side->photos, app.clock.clock());
        auto result = window->push(screen);
        if (outcome != nullptr) {
            *outcome = result;
        }
        return screen;
    }

    // Takes the base number, such as PCA-000001, without the suffix that tells the tickets of one
    // stay apart.
    std::optional<ParkingSession> stored(const QString& number) const {
        return app.controller->sessions()->findByTicket(number);
    }
    // Counts every stored stay, so a second save under another number would show.
    std::int64_t storedCount() { return app.data.count("SELECT COUNT(*) FROM parking_sessions"); }
};

// Names the missing element in the log before returning null, so that a crash or failure right
// after it can be traced. Where absence is the expected result the tests call findChild directly
// and no warning appears.
template <typename T = QWidget>
T* key(QWidget* screen, const char* name) {
    T* widget = screen->findChild<T*>(QString::fromLatin1(name));
    if (widget == nullptr) {
        qWarning("no element %s", name);
    }
    return widget;
}

QString textOf(QWidget* screen, const char* name) {
    auto* label = key<QLabel>(screen, name);
    return label != nullptr ? label->text() : QString();
}

// A mouse click on a disabled button does nothing, and the test would then fail later with a less
// clear cause; so the button must exist and be enabled first. A failed check leaves this helper
// but not the calling test.
void click(QWidget* screen, const char* name) {
    auto* button = key<QAbstractButton>(screen, name);
    QVERIFY(button != nullptr);
    QVERIFY2(button->isEnabled(), name);
    QTest::mouseClick(button, Qt::LeftButton);
}

// Empty when no message is on display, so it can be polled until one appears.
QString messageText(QWidget* anchor) {
    MessageBar* bar = MessageBar::current(anchor);
    return bar != nullptr ? bar->text() : QString();
}

}  // namespace

class TestVehicleEntry : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(applyAppLook()); }

    // Helmets are asked for moto and tricycle; a bicycle alone has no plate field.
    void formShowsWhatTheTypeNeeds_data() {
        QTest::addColumn<VehicleType>("type");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("helmets");
        QTest::addColumn<bool>("plate");
        QTest::newRow("moto") << VehicleType::moto << "Entrée moto" << true << true;
        QTest::newRow("voiture") << VehicleType::voiture << "Entrée voiture" << false << true;
        QTest::newRow("tricycle") << VehicleType::tricycle << "Entrée tricycle" << true << true;
        QTest::newRow("velo") << VehicleType::velo << "Entrée vélo" << false << false;
    }
    void formShowsWhatTheTypeNeeds() {
        QFETCH(VehicleType, type);
        QFETCH(QString, title);
        QFETCH(bool, helmets);
        QFETCH(bool, plate);
        // Empty plates are forbidden here, and the bicycle's form must still come without a plate
        // field.
        EntryFixture f(false);
        VehicleEntryScreen* screen = f.open(type);
        QCOMPARE(key<QLabel>(screen, "title")->text(), title);
        QCOMPARE(screen->findChild<QWidget*>(QStringLiteral("helmet-choice")) != nullptr, helmets);
        QCOMPARE(screen->findChild<QLineEdit*>(QStringLiteral("plate-field")) != nullptr, plate);
        // Phase two is built after a save, so it cannot be found in a fresh form.
        QCOMPARE(screen->findChild<QWidget*>(QStringLiteral("phase2")), nullptr);
    }

    // `helmetRow` packs two texts, the row's label and its amount, with a bar between them. An
    // empty `helmetKey` leaves the helmet question unanswered.
    void amounts_data() {
        QTest::addColumn<VehicleType>("type");
        QTest::addColumn<QString>("helmetKey");
        QTest::addColumn<QString>("vehicleAmount");
        QTest::addColumn<QString>("helmetRow");  // empty: hidden
        QTest::addColumn<QString>("total");
        // 200 for the moto and two helmets at 100 make 400.
        QTest::newRow("two helmets") << VehicleType::moto << "helmet-2"
                                     << "200 FCFA"
                                     << "Casque × 2|200 FCFA"
                                     << "400 FCFA";
        QTest::newRow("none chosen") << VehicleType::moto << ""
                                     << "200 FCFA"
                                     << ""
                                     << "200 FCFA";
        // Answering zero hides the helmet row just as giving no answer does; the two differ when
        // saving, as refusals() shows.
        QTest::newRow("Aucun") << VehicleType::tricycle << "helmet-0"
                               << "300 FCFA"
                               << ""
                               << "300 FCFA";
        // The fixture sets no bicycle price, so the vehicle reads "Gratuit" while the total is
        // still written as a number.
        QTest::newRow("free type") << VehicleType::velo << ""
                                   << "Gratuit"
                                   << ""
                                   << "0 FCFA";
    }
    void amounts() {
        QFETCH(VehicleType, type);
        QFETCH(QString, helmetKey);
        QFETCH(QString, vehicleAmount);
        QFETCH(QString, helmetRow);
        QFETCH(QString, total);
        EntryFixture f;
        VehicleEntryScreen* screen = f.open(type);
        if (!helmetKey.isEmpty()) {
            click(screen, helmetKey.toLatin1().constData());
        }
        QCOMPARE(textOf(screen, "vehicle-amount"), vehicleAmount);
        QLabel* helmetAmount = key<QLabel>(screen, "helmet-amount");
        // The label is there for every row, the bicycle included; what changes is whether it is
        // shown.
        QCOMPARE(helmetAmount->isVisibleTo(screen), !helmetRow.isEmpty());
        if (!helmetRow.isEmpty()) {
            QCOMPARE(helmetAmount->text(), helmetRow.section(u'|', 1));
            // One list, kept: each findChildren call builds a new one.
            const QList<QLabel*> labels = screen->findChildren<QLabel*>();
            QVERIFY(std::any_of(labels.begin(), labels.end(), [&](QLabel* l) {
                return l->text() == helmetRow.section(u'|', 0, 0) && l->isVisibleTo(screen);
            }));
        }
        QCOMPARE(textOf(screen, "total-amount"), total);
    }

    // No answer is nullopt, which is not the same as zero helmets. A second click on the chosen
    // segment takes the answer back, and choosing another one replaces it.
    void helmetSegmentClickedTwiceEmptiesTheChoice() {
        EntryFixture f;
        VehicleEntryScreen* screen = f.open(VehicleType::moto);
        auto* choice = key<SegmentedChoice>(screen, "helmet-choice");
        click(screen, "helmet-2");
        QCOMPARE(screen->helmets(), std::optional<int>(2));
        QVERIFY(choice->segment(2)->isChecked());
        click(screen, "helmet-2");
        QCOMPARE(screen->helmets(), std::nullopt);
        QVERIFY(!choice->segment(2)->isChecked());
        click(screen, "helmet-0");
        click(screen, "helmet-3");
        QCOMPARE(screen->helmets(), std::optional<int>(3));
        QVERIFY(!choice->segment(0)->isChecked());
    }

    void plateIsUpperCasedAsTyped() {
        EntryFixture f;
        VehicleEntryScreen* screen = f.open(VehicleType::moto);
        auto* field = key<QLineEdit>(screen, "plate-field");
        QCOMPARE(textOf(screen, "plate-hint"), QStringLiteral("Tapez le numéro, ex. 11AB2345"));
        // The page gives the plate field the focus by itself, a little after opening, and the keys
        // are sent once that has happened.
        QTRY_VERIFY(field->hasFocus());
        QTest::keyClicks(field, "11ab");
        QCOMPARE(field->text(), QStringLiteral("11AB"));
        // Putting new text in a QLineEdit moves its cursor to the end, so the position is checked
        // after the change to upper case, here and after typing in the middle.
        QCOMPARE(field->cursorPosition(), 4);
        QCOMPARE(textOf(screen, "plate-hint"), QStringLiteral("Saisi à la main"));
        // Typing in the middle keeps the cursor where the guard is typing.
        field->setCursorPosition(2);
        // Typed after "11", the x gives 11XAB with the cursor at 3; at 5 the next letter would
        // land behind the B.
        QTest::keyClicks(field, "x");
        QCOMPARE(field->text(), QStringLiteral("11XAB"));
        QCOMPARE(field->cursorPosition(), 3);
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        // Emptying the field brings back the first hint, as if nothing had been typed.
        QCOMPARE(textOf(screen, "plate-hint"), QStringLiteral("Tapez le numéro, ex. 11AB2345"));
    }

    void enterInThePlateFieldSaves() {
        EntryFixture f;
        VehicleEntryScreen* screen = f.open(VehicleType::moto);
        auto* field = key<QLineEdit>(screen, "plate-field");
        QTRY_VERIFY(field->hasFocus());
        click(screen, "helmet-1");
        // Choosing helmets must leave the focus in the plate field, or the Enter key below would
        // not reach it.
        QVERIFY(field->hasFocus());
        QTest::keyClicks(field, "11ab2345");
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_VERIFY(screen->clientPrinted());
        // Typed in one word and in lower case, stored in the spaced form of the plate format.
        QCOMPARE(f.stored(QStringLiteral("PCA-000001"))->licensePlate,
                 QStringLiteral("11 AB 2345"));
    }

    // A bicycle has no field: Enter on the page saves, then prints the other tickets and ends.
    void enterSavesThenPrintsOnAPageWithoutField() {
        EntryFixture f;
        std::shared_ptr<Outcome> outcome;
        VehicleEntryScreen* screen = f.open(VehicleType::velo, &outcome);
        QTRY_VERIFY(screen->hasFocus() || screen->isAncestorOf(QApplication::focusWidget()));
        // Sent to whichever widget has the focus, as a real key would be, since this form has no
        // field to aim at.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(screen->clientPrinted());
        QCOMPARE(f.storedCount(), 1);
        // The second Enter has to wait for the end of the first print: the page's print buttons
        // are disabled until then.
        QTRY_VERIFY(!screen->isBusy());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(outcome->done);
        // The client ticket, then the bicycle's own.
        QCOMPARE(f.api->written.size(), std::size_t(2));
        // Still one stay: in phase two Enter prints and does not save again.
        QCOMPARE(f.storedCount(), 1);
    }

    // Without a printer each ticket chosen can be shown: the vehicle's, then each helmet's.
    void otherTicketsOnScreenWithoutAPrinter() {
        // No printer is chosen, so the client ticket fails and the page offers the tickets on
        // screen.
        EntryFixture f(true, false);
        VehicleEntryScreen* screen = f.open(VehicleType::moto);
        click(screen, "helmet-2");
        QTest::keyClicks(key<QLineEdit>(screen, "plate-field"), "11AB2345");
        click(screen, "save-print");
        QTRY_VERIFY(screen->clientPrintFailed());
        auto* others = key<QPushButton>(screen, "show-other-tickets");
        QTRY_VERIFY(others->isVisible());
        QTest::mouseClick(others, Qt::LeftButton);
        QStringList shown;
        // Two helmets and the moto make three tickets, shown one after the other as each is
        // closed.
        for (int i = 0; i < 3; ++i) {
            TicketSheet* sheet = nullptr;
            // The assignment is part of the polled expression, so the search is repeated until a
            // sheet is there.
            QTRY_VERIFY((sheet = f.window->frame.findChild<TicketSheet*>()) != nullptr);
            shown << sheet->ticket()->document().number;
            QTest::mouseClick(key<QPushButton>(sheet, "ticket-close"), Qt::LeftButton);
            // Waits for the closed sheet to be gone or replaced; otherwise the next turn could
            // read the same ticket again.
            QTRY_VERIFY(f.window->frame.findChild<TicketSheet*>() != sheet);
        }
        QCOMPARE(shown, (QStringList{"PCA-000001-M", "PCA-000001-H1", "PCA-000001-H2"}));
        // After the last helmet no further sheet may open.
        QTRY_VERIFY(f.window->frame.findChild<TicketSheet*>() == nullptr);
        // With none of them chosen there is nothing to show.
        key<QCheckBox>(screen, "opt-vehicle")->setChecked(false);
        // The button goes away when both options are off, not when the first one is.
        key<QCheckBox>(screen, "opt-helmets")->setChecked(false);
        QVERIFY(!others->isVisible());
    }

    // Each row breaks one rule of the form and gives the message expected for it.
    void refusals_data() {
        QTest::addColumn<VehicleType>("type");
        QTest::addColumn<bool>("allowEmptyPlate");
        QTest::addColumn<QString>("helmetKey");
        QTest::addColumn<QString>("plate");
        QTest::addColumn<QString>("error");
        // An empty plate is allowed and a plate is typed, so the missing helmet answer is the one
        // cause left.
        QTest::newRow("helmets unanswered") << VehicleType::moto << true << ""
                                            << "11AB2345"
                                            << "Indiquez le nombre de casques.";
        // Spaces alone count as no plate.
        QTest::newRow("plate required") << VehicleType::voiture << false << ""
                                        << "   "
                                        << "Immatriculation obligatoire dans ce parking.";
        QTest::newRow("plate required, helmets given")
            << VehicleType::tricycle << false << "helmet-1"
            << ""
            << "Immatriculation obligatoire dans ce parking.";
    }
    void refusals() {
        QFETCH(VehicleType, type);
        QFETCH(bool, allowEmptyPlate);
        QFETCH(QString, helmetKey);
        QFETCH(QString, plate);
        QFETCH(QString, error);
        EntryFixture f(allowEmptyPlate);
        VehicleEntryScreen* screen = f.open(type);
        if (!helmetKey.isEmpty()) {
            click(screen, helmetKey.toLatin1().constData());
        }
        QTest::keyClicks(key<QLineEdit>(screen, "plate-field"), plate);
        click(screen, "save-print");
        // Read straight after the click: a refusal is decided on the spot, before anything is
        // stored or printed.
        QCOMPARE(textOf(screen, "form-error"), error);
        QVERIFY(key<QLabel>(screen, "form-error")->isVisible());
        QCOMPARE(f.storedCount(), 0);
        QVERIFY(f.api->written.empty());
        QCOMPARE(screen->findChild<QWidget*>(QStringLiteral("phase2")), nullptr);
        // Any change clears the message.
        if (info(type).takesHelmets) {
            // The row that had chosen one helmet changes to two here, so this is a change of
            // answer as well as a first one.
            click(screen, "helmet-2");
        } else {
            QTest::keyClicks(key<QLineEdit>(screen, "plate-field"), "1");
        }
        QVERIFY(!key<QLabel>(screen, "form-error")->isVisible());
        // The page's own state is emptied too, not just the label hidden.
        QCOMPARE(screen->error(), std::nullopt);
    }

    // `typed` is what enters the field and `plate` what must be stored. `method` and `verified` go
    // together: MANUEL and true for typed text, AUCUN and false when there is none.
    void savesTheStayAndPrintsTheClientTicket_data() {
        QTest::addColumn<VehicleType>("type");
        QTest::addColumn<bool>("allowEmptyPlate");
        QTest::addColumn<QString>("helmetKey");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("plate");
        QTest::addColumn<int>("helmets");
        QTest::addColumn<qint64>("price");
        QTest::addColumn<QString>("method");
        QTest::addColumn<bool>("verified");
        QTest::newRow("plate format") << VehicleType::moto << true << "helmet-2"
                                      << "11ab2345"
                                      << "11 AB 2345" << 2 << qint64(200) << "MANUEL" << true;
        // Text that fits no format is kept, trimmed and in upper case, with its dash and question
        // marks.
        QTest::newRow("no format matches") << VehicleType::tricycle << true << "helmet-0"
                                           << "  abc-??x "
                                           << "ABC-??X" << 0 << qint64(300) << "MANUEL" << true;
        QTest::newRow("empty plate allowed") << VehicleType::voiture << true << ""
                                             << ""
                                             << "" << 0 << qint64(500) << "AUCUN" << false;
        // Empty plates are refused in this parking, but a bicycle has no plate field and is saved
        // all the same.
        QTest::newRow("bicycle where plates are required")
            << VehicleType::velo << false << ""
            << ""
            << "" << 0 << qint64(0) << "AUCUN" << false;
        // 96 letters, two control characters and an emoji of two UTF-16 units make 100. Upper case
        // changes the letters alone.
        const QString longPlate = QString(96, u'x') + QStringLiteral("\x01\x7f\U0001F600");
        QTest::newRow("100 characters, control characters, emoji")
            << VehicleType::voiture << true << "" << longPlate << longPlate.toUpper() << 0
            << qint64(500) << "MANUEL" << true;
    }
    void savesTheStayAndPrintsTheClientTicket() {
        QFETCH(VehicleType, type);
        QFETCH(bool, allowEmptyPlate);
        QFETCH(QString, helmetKey);
        QFETCH(QString, typed);
        QFETCH(QString, plate);
        QFETCH(int, helmets);
        QFETCH(qint64, price);
        QFETCH(QString, method);
        QFETCH(bool, verified);
        EntryFixture f(allowEmptyPlate);
        // Set before the page opens; the entry time stored must be this one, whatever the real
        // time is.
        f.app.clock.set(at("2025-03-14T09:30:00.000"));
        std::shared_ptr<Outcome> outcome;
        VehicleEntryScreen* screen = f.open(type, &outcome);
        if (!helmetKey.isEmpty()) {
            click(screen, helmetKey.toLatin1().constData());
        }
        // The bicycle has no such field, hence findChild and not key(), which would log a warning.
        if (auto* field = screen->findChild<QLineEdit*>(QStringLiteral("plate-field"))) {
            // As pasted or sent by a reader: control characters are not filtered out.
            field->insert(typed);
        }
        click(screen, "save-print");

        QTRY_VERIFY(screen->clientPrinted());
        QVERIFY(!screen->isBusy());
        const std::optional<ParkingSession> saved = f.stored(QStringLiteral("PCA-000001"));
        QVERIFY(saved.has_value());
        QCOMPARE(saved->licensePlate, plate);
        QCOMPARE(saved->helmetCount, helmets);
        QCOMPARE(saved->price, price);
        // The helmet price is recorded with every stay, even for a car without helmets.
        QCOMPARE(saved->helmetPrice, Money(100));
        QCOMPARE(code(saved->plateCaptureMethod), method);
        QCOMPARE(saved->plateVerified, verified);
        QCOMPARE(saved->enteredAt, at("2025-03-14T09:30:00.000"));
        QCOMPARE(saved->enteredBy, std::optional<QString>(QStringLiteral("Koffi")));
        // The page must hold the stay as stored, with the id the database gave it.
        QCOMPARE(saved->id, screen->savedSession()->id);

        // Phase two, and exactly one job: the client ticket, readable by a printer, in ASCII.
        QVERIFY(key<QWidget>(screen, "phase2")->isVisible());
        QCOMPARE(textOf(screen, "client-status"), QStringLiteral("Ticket client imprimé"));
        QVERIFY(!key<QWidget>(screen, "reprint-client")->isVisible());
        // The vehicle and helmet tickets are not sent along; they wait for the guard's choice.
        QCOMPARE(f.api->written.size(), std::size_t(1));
        const EscPosReading reading = readEscPos(f.api->written.front());
        QVERIFY2(reading.ok(), qPrintable(reading.error));
        QCOMPARE(reading.jobs.size(), std::size_t(1));
        QCOMPARE(reading.jobs.front().symbols.size(), std::size_t(1));
        // The QR code is read back from the printed bytes, so the check covers what a scanner
        // would find and not just what the page meant to print.
        const auto qr =
            TicketQr::tryParse(QString::fromLatin1(reading.jobs.front().symbols.front().data));
        QVERIFY(qr.has_value());
        QCOMPARE(qr->number, QStringLiteral("PCA-000001-C"));

        // Ends the page without the other tickets; the result must still carry the saved stay.
        click(screen, "finish-no-print");
        QTRY_VERIFY(outcome->done);
        const auto result = outcome->value.value<ParkingSession>();
        QCOMPARE(result.id, saved->id);
        QCOMPARE(result.ticketNumber, QStringLiteral("PCA-000001"));
        QCOMPARE(result.licensePlate, plate);
    }

    // Without a printer the failure message and the phase two buttons are on display together, and
    // the message must leave the buttons uncovered.
    void phaseTwoButtonsStayInSightOfTheMessage() {
        EntryFixture f(true, false);
        std::shared_ptr<Outcome> outcome;
        VehicleEntryScreen* screen = f.open(VehicleType::moto, &outcome);
        click(screen, "helmet-1");
        click(screen, "save-print");
        QTRY_VERIFY(MessageBar::current(screen) != nullptr);
        MessageBar* bar = MessageBar::current(screen);
        QCOMPARE(bar->kind(), MessageKind::failure);
        // Worked out anew at each poll, since message and buttons may still be moving into place.
        // An empty result means nothing is covered.
        const auto covered = [&] {
            return coveredBy(MessageBar::current(screen),
                             {key<QAbstractButton>(screen, "finish-no-print"),
                              key<QAbstractButton>(screen, "print-secondary"),
                              key<QAbstractButton>(screen, "reprint-client"),
                              key<QAbstractButton>(screen, "show-ticket")});
        };
        QTRY_VERIFY2(covered().isEmpty(), qPrintable(covered()));
        // A click of the mouse at "Terminer", through the window, reaches it.
        auto* finish = key<QAbstractButton>(screen, "finish-no-print");
        QWindow* window = f.window->frame.windowHandle();
        // Sent to the window and not to the button: Qt then delivers it to whatever lies at that
        // point, so a message on top would catch it. mapTo turns the button's centre into window
        // coordinates.
        QTest::mouseClick(window, Qt::LeftButton, {},
                          finish->mapTo(&f.window->frame, finish->rect().center()));
        QTRY_VERIFY(outcome->done);
        QCOMPARE(outcome->value.value<ParkingSession>().ticketNumber, QStringLiteral("PCA-000001"));
    }

    void clientPrintFailureKeepsTheStayAndOffersReprint() {
        EntryFixture f(true, false);
        VehicleEntryScreen* screen = f.open(VehicleType::moto);
        click(screen, "helmet-1");
        QTest::keyClicks(key<QLineEdit>(screen, "plate-field"), "11AB2345");
        click(screen, "save-print");

        QTRY_COMPARE(messageText(screen),
                     QStringLiteral("Ticket client non imprimé\u00A0: Aucune imprimante choisie. "
                                    "Ouvrez Plus › Imprimante."));
        QCOMPARE(MessageBar::current(screen)->kind(), MessageKind::failure);
        QVERIFY(!screen->isBusy());
        // The stay is stored before the print, so a failed ticket does not lose it.
        QVERIFY(f.stored(QStringLiteral("PCA-000001")).has_value());
        QCOMPARE(textOf(screen, "client-status"), QStringLiteral("Ticket client non imprimé"));
        // 200 for the moto and 100 for its one helmet.
        QCOMPARE(textOf(screen, "client-line"), QStringLiteral("PCA-000001-C · 300 FCFA"));
        QVERIFY(key<QWidget>(screen, "reprint-client")->isVisible());
        QVERIFY(key<QWidget>(screen, "show-ticket")->isVisible());

        // The printer is chosen while the page stays open; printing again must use it without a
        // new page.
        QCoro::waitFor(f.app.side->printer.select(kPos58));
        click(screen, "reprint-client");
        QTRY_VERIFY(screen->clientPrinted());
        QCOMPARE(textOf(screen, "client-status"), QStringLiteral("Ticket client imprimé"));
        QVERIFY(!key<QWidget>(screen, "reprint-client")->isVisible());
        // Printed at last: the paper ticket is the customer's, not the screen.
        QVERIFY(!key<QWidget>(screen, "show-ticket")->isVisible());
        // The failed attempt sent nothing, so the reprint is the sole job, and the next line
        // checks that it stored no second stay.
        QCOMPARE(f.api->written.size(), std::size_t(1));
        QCOMPARE(f.storedCount(), 1);
    }

    // `refusedWrites` is how many jobs the printer turns down in a row, and `offered` whether the
    // ticket must then be available on screen.
    void ticketOnScreenWhenTheClientTicketWasNotPrinted_data() {
        QTest::addColumn<bool>("printerChosen");
        QTest::addColumn<int>("refusedWrites");
        QTest::addColumn<bool>("offered");
        QTest::newRow("printed") << true << 0 << false;
        QTest::newRow("no printer chosen") << false << 0 << true;
        // Two refusals are enough for the page to give up on the print.
        QTest::newRow("the printer refuses the job") << true << 2 << true;
    }
    // "Afficher le ticket" appears only when the client ticket did not print, and opens,
    // from the keyboard, the client ticket of the stay just saved.
    void ticketOnScreenWhenTheClientTicketWasNotPrinted() {
        QFETCH(bool, printerChosen);
        QFETCH(int, refusedWrites);
        QFETCH(bool, offered);
        EntryFixture f(true, printerChosen);
        f.api->writes.assign(static_cast<std::size_t>(refusedWrites), false);
        f.app.clock.set(at("2025-03-14T09:30:00.000"));
        VehicleEntryScreen* screen = f.open(VehicleType::moto);
        // Created before the save, so the signal cannot slip by before anyone counts it.
        QSignalSpy done(screen, &VehicleEntryScreen::clientPrintDone);
        click(screen, "helmet-1");
        QTest::keyClicks(key<QLineEdit>(screen, "plate-field"), "11AB2345");
        click(screen, "save-print");
        // The signal comes after success and failure alike, which lets all rows wait for the same
        // thing.
        QTRY_COMPARE(done.count(), 1);
        // The two flags must be opposite once the print is over, with no result left undecided.
        QCOMPARE(screen->clientPrinted(), !offered);
        QCOMPARE(screen->clientPrintFailed(), offered);
        auto* show = key<QPushButton>(screen, "show-ticket");
        QVERIFY(show != nullptr);
        QCOMPARE(show->isVisible(), offered);
        if (!offered) {
            return;
        }
        QCOMPARE(show->text(), QStringLiteral("Afficher le ticket"));
        // The button must be reachable with the Tab key; the Enter key below then opens the sheet
        // without a mouse.
        QVERIFY(show->focusPolicy() & Qt::TabFocus);
        show->setFocus(Qt::TabFocusReason);
        QTest::keyClick(show, Qt::Key_Return);

        TicketSheet* sheet = nullptr;
        QTRY_VERIFY((sheet = f.window->frame.findChild<TicketSheet*>()) != nullptr);
        const std::optional<ParkingSession> saved = f.stored(QStringLiteral("PCA-000001"));
        QVERIFY(saved.has_value());
        // Built here from the stored row and the parking's settings, so the sheet has to match the
        // database and not just what the form held.
        const TicketDocument expected =
            TicketBuilder(f.app.controller->activeParking()->toSettings()).buildClient(*saved);
        QCOMPARE(sheet->ticket()->document().number, QStringLiteral("PCA-000001-C"));
        QCOMPARE(sheet->ticket()->document(), expected);
        // The sheet uses the paper width set for the printer, even when the print failed.
        QCOMPARE(sheet->ticket()->paper(), f.app.side->printer.paper());
        QCOMPARE(key<QLabel>(&f.window->frame, "sheet-title")->text(),
                 QStringLiteral("Ticket client"));
        // "Fermer" holds the keyboard; the result card is there again after it.
        auto* close = key<QPushButton>(sheet, "ticket-close");
        // The sheet takes the keyboard when it opens, so Enter closes it and does not reach the
        // page behind.
        QTRY_COMPARE(QApplication::focusWidget(), close);
        QTest::keyClick(close, Qt::Key_Return);
        QTRY_VERIFY(f.window->frame.findChild<TicketSheet*>() == nullptr);
        QVERIFY(key<QWidget>(screen, "phase2")->isVisible());
        QCOMPARE(f.storedCount(), 1);
    }

    void busyWhileTheClientTicketPrints() {
        // The printer does not answer the first two attempts: the save waits through the
        // reconnection pause, and the page must refuse to be left meanwhile.
        EntryFixture f;
        // The link starts closed and the first two attempts to connect fail, which keeps the print
        // going long enough to observe the page meanwhile.
        f.api->connects = {false, false};
        f.api->open = false;
        // A bicycle asks for neither helmets nor plate, so the save goes through at once.
        VehicleEntryScreen* screen = f.open(VehicleType::velo);
        click(screen, "save-print");
        // Phase two appears while the client ticket is still being tried, not after it.
        QTRY_VERIFY(screen->findChild<QWidget*>(QStringLiteral("phase2")) != nullptr);
        QVERIFY(screen->isBusy());
        QCOMPARE(textOf(screen, "client-status"), QStringLiteral("Ticket client non imprimé"));
        auto* reprint = key<QPushButton>(screen, "reprint-client");
        QVERIFY(reprint->isVisible());
        // Shown but disabled: a reprint now would start a second job beside the one still running.
        QVERIFY(!reprint->isEnabled());
        QVERIFY(!key<QPushButton>(screen, "finish-no-print")->isEnabled());
        QVERIFY(!key<QPushButton>(screen, "print-secondary")->isEnabled());
        // goBack() returns false while busy and the page stays; after the print the same call
        // succeeds.
        QVERIFY(!screen->goBack());
        QSignalSpy done(screen, &VehicleEntryScreen::clientPrintDone);
        QTRY_COMPARE(done.count(), 1);
        QVERIFY(!screen->isBusy());
        QVERIFY(screen->goBack());
    }

    // `vehicle` and `helmets` are the boxes left checked, `tickets` the numbers expected in
    // printing order: the vehicle first, then the helmets from H1 up.
    void secondaryTickets_data() {
        QTest::addColumn<VehicleType>("type");
        QTest::addColumn<QString>("helmetKey");
        QTest::addColumn<bool>("vehicle");
        QTest::addColumn<bool>("helmets");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QStringList>("tickets");
        QTest::addColumn<QString>("message");
        QTest::newRow("vehicle and three helmets")
            << VehicleType::moto << "helmet-3" << true << true << true
            << QStringList{"PCA-000001-M", "PCA-000001-H1", "PCA-000001-H2", "PCA-000001-H3"}
            << "4 tickets imprimés";
        QTest::newRow("vehicle only") << VehicleType::moto << "helmet-1" << true << false << true
                                      << QStringList{"PCA-000001-M"} << "1 ticket imprimé";
        QTest::newRow("helmets only")
            << VehicleType::tricycle << "helmet-2" << false << true << true
            << QStringList{"PCA-000001-H1", "PCA-000001-H2"} << "2 tickets imprimés";
        QTest::newRow("nothing checked")
            << VehicleType::moto << "helmet-1" << false << false << false << QStringList{} << "";
        // The stay has no helmets, so asking for their tickets adds nothing and the button stays
        // disabled.
        QTest::newRow("helmet option without helmets")
            << VehicleType::moto << "helmet-0" << false << true << false << QStringList{} << "";
    }
    void secondaryTickets() {
        QFETCH(VehicleType, type);
        QFETCH(QString, helmetKey);
        QFETCH(bool, vehicle);
        QFETCH(bool, helmets);
        QFETCH(bool, enabled);
        QFETCH(QStringList, tickets);
        QFETCH(QString, message);
        EntryFixture f;
        std::shared_ptr<Outcome> outcome;
        VehicleEntryScreen* screen = f.open(type, &outcome);
        click(screen, helmetKey.toLatin1().constData());
        click(screen, "save-print");
        QTRY_VERIFY(screen->clientPrinted());
        // Removes the client ticket's job, so that what follows holds the other tickets alone.
        f.api->written.clear();

        auto* vehicleOption = key<QCheckBox>(screen, "opt-vehicle");
        // Both options start checked; a row that wants one off clicks it, as the guard would.
        QVERIFY(vehicleOption->isChecked());
        if (!vehicle) {
            vehicleOption->click();
        }
        // Looked up with findChild, since a stay without helmets may have no such option.
        if (auto* helmetOption = screen->findChild<QCheckBox*>(QStringLiteral("opt-helmets"))) {
            QVERIFY(helmetOption->isChecked());
            if (!helmets) {
                helmetOption->click();
            }
        }
        auto* print = key<QPushButton>(screen, "print-secondary");
        QCOMPARE(print->isEnabled(), enabled);
        if (!enabled) {
            return;
        }
        click(screen, "print-secondary");
        QTRY_VERIFY(outcome->done);
        QCOMPARE(outcome->value.value<ParkingSession>().ticketNumber, QStringLiteral("PCA-000001"));
        // The page has ended by now, so the message is looked up from the navigator, which
        // remains.
        QCOMPARE(messageText(f.window->navigator), message);
        QStringList printed;
        // One job per ticket: each is decoded and named by its QR code, which also gives the
        // order.
        for (const QByteArray& job : f.api->written) {
            const EscPosReading reading = readEscPos(job);
            QVERIFY2(reading.ok(), qPrintable(reading.error));
            printed << TicketQr::tryParse(
                           QString::fromLatin1(reading.jobs.front().symbols.front().data))
                           ->number;
        }
        QCOMPARE(printed, tickets);
    }

    void optionTexts() {
        EntryFixture f;
        VehicleEntryScreen* screen = f.open(VehicleType::moto);
        click(screen, "helmet-3");
        click(screen, "save-print");
        QTRY_VERIFY(screen->clientPrinted());
        QCOMPARE(key<QCheckBox>(screen, "opt-vehicle")->text(), QStringLiteral("Ticket moto"));
        QCOMPARE(key<QCheckBox>(screen, "opt-helmets")->text(),
                 QStringLiteral("Tickets casque × 3"));
        // These explanations are found by their text among all labels of the page, not by an
        // object name.
        const QStringList texts = [&] {
            QStringList all;
            for (QLabel* label : screen->findChildren<QLabel*>()) {
                all << label->text();
            }
            return all;
        }();
        QVERIFY(texts.contains(QStringLiteral("À laisser sur la moto · PCA-000001-M")));
        QVERIFY(texts.contains(QStringLiteral("À fixer sur chaque casque")));
    }

    void secondaryPrintFailureStaysInPhaseTwo() {
        EntryFixture f;
        VehicleEntryScreen* screen = f.open(VehicleType::moto);
        click(screen, "helmet-1");
        click(screen, "save-print");
        QTRY_VERIFY(screen->clientPrinted());
        // Set after the client ticket has printed, so the refusals fall on the vehicle ticket.
        f.api->writes = {false, false};
        click(screen, "print-secondary");
        // Only the start is compared; the reason after the colon comes from the printer side.
        QTRY_VERIFY(messageText(screen).startsWith(QStringLiteral("Impression échouée\u00A0: ")));
        QCOMPARE(MessageBar::current(screen)->kind(), MessageKind::failure);
        QVERIFY(!screen->isBusy());
        QVERIFY(key<QWidget>(screen, "phase2")->isVisible());
        // The choice is kept and the button usable again, so the guard can retry without setting
        // anything anew.
        QVERIFY(key<QCheckBox>(screen, "opt-vehicle")->isChecked());
        QVERIFY(key<QPushButton>(screen, "print-secondary")->isEnabled());
    }

    void storageFailureStaysInTheForm() {
        EntryFixture f;
        VehicleEntryScreen* screen = f.open(VehicleType::velo);
        // A second connection to the same file, used to hold a lock the page's own connection runs
        // into.
        SQLite::Database locker(f.app.data.path().toStdString(), SQLite::OPEN_READWRITE);
        locker.exec("BEGIN EXCLUSIVE");
        click(screen, "save-print");
        // Allows ten seconds, above the five a QTRY check waits by default, as SQLite may wait for
        // the lock before it reports an error.
        QTRY_VERIFY_WITH_TIMEOUT(screen->error().has_value(), 10000);
        QVERIFY2(screen->error()->startsWith(QStringLiteral("Enregistrement impossible\u00A0: ")),
                 qPrintable(*screen->error()));
        // SQLite's own reason has to reach the guard behind the French text.
        QVERIFY(screen->error()->contains(QStringLiteral("locked")));
        // Frees the database before the second attempt below.
        locker.exec("ROLLBACK");
        QVERIFY(!screen->isBusy());
        QVERIFY(f.api->written.empty());
        QCOMPARE(screen->findChild<QWidget*>(QStringLiteral("phase2")), nullptr);
        // Once the database answers again the same form saves.
        click(screen, "save-print");
        QTRY_VERIFY(screen->clientPrinted());
        // The refused attempt left no row behind.
        QCOMPARE(f.storedCount(), 1);
    }

    // Going back after a save gives no result, unlike "Terminer", which returns the stay. The stay
    // itself remains stored.
    void backActionLeavesWithoutResult() {
        EntryFixture f;
        std::shared_ptr<Outcome> outcome;
        VehicleEntryScreen* screen = f.open(VehicleType::velo, &outcome);
        click(screen, "save-print");
        QTRY_VERIFY(screen->clientPrinted());
        QVERIFY(screen->goBack());
        QTRY_VERIFY(outcome->done);
        QVERIFY(!outcome->value.isValid());
        QCOMPARE(f.storedCount(), 1);
    }
};

// Starts a full QApplication, which the widgets, focus and key events of these tests need.
QTEST_MAIN(TestVehicleEntry)
#include "test_vehicle_entry.moc"
