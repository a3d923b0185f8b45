/*
 * Runs the entry of one vehicle in two steps on a stacked widget: a form for the helmets and the
 * plate, then a page to print or show the tickets. save() checks the form, stores the stay and
 * keeps it in m_saved; from then on the settings are frozen and the second page works from that
 * record. Printing and dialogs are coroutines: they share the busy flag, and those that touch the
 * screen after an await first check a QPointer to it. The screen ends through finish(), with the
 * saved stay as its result, or with none when the vehicle type is withdrawn.
 */
#include "plaque/vehicle_entry_screen.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "core/error_hooks.h"
#include "core/errors.h"
#include "core/park_session_store.h"
#include "core/text_format.h"
#include "plaque/plate_ocr_service.h"
#include "plaque/plate_photo_store.h"
#include "tickets/bluetooth_printer.h"
#include "tickets/ticket_document.h"
#include "tickets/ticket_sheet.h"
#include "ui/card_frame.h"
#include "ui/column_scroll.h"
#include "ui/elided_label.h"
#include "ui/focus_ring.h"
#include "ui/icons.h"
#include "ui/message_bar.h"
#include "ui/overlay_dialog.h"
#include "ui/plate_badge.h"
#include "ui/section_label.h"
#include "ui/segmented_choice.h"
#include "ui/spinner.h"
#include "ui/tambelio_theme.h"
#include "ui/text_style.h"
#include "ui/title_bar.h"

namespace tambelio {

namespace {

const QColor kInk = QColor::fromRgb(colors::kInk);

QScrollArea* scrolling(QWidget* content, const QString& key) {
    QScrollArea* area = columnScroll(content);
    area->setObjectName(key);
    // A click in the form must not take the keyboard from the plate field.
    area->setFocusPolicy(Qt::NoFocus);
    return area;
}

// A label and an amount on one line of the amounts card.
QWidget* amountRow(QLabel* label, QLabel* amount, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // The label takes the spare width, which pushes the amount to the right edge.
    layout->addWidget(label, 1);
    layout->addWidget(amount);
    return row;
}

// A button icon, or the small spinner in its place while the work runs.
Spinner* buttonSpinner(QPushButton* button, const QColor& color) {
    auto* spinner = new Spinner(color, button);
    spinner->setFixedSize(20, 20);
    spinner->hide();
    return spinner;
}

QString plateTitle(bool allowEmptyPlate) {
    return allowEmptyPlate ? QStringLiteral("Immatriculation · facultatif")
                           : QStringLiteral("Immatriculation");
}

// Swaps the icon for the spinner and back. The spinner is in no layout, so it is placed by hand
// from the button's current height: a 56 px button and a 20 px spinner give (56 - 20) / 2 = 18 px
// from the top.
void showSpinner(QPushButton* button, Spinner* spinner, bool busy, const QIcon& icon) {
    button->setIcon(busy ? QIcon() : icon);
    spinner->setVisible(busy);
    if (busy) {
        spinner->move(16, (button->height() - spinner->height()) / 2);
        spinner->raise();
    }
}

}  // namespace

// The settings are a copy taken at construction; readSettings() renews it until the stay is saved.
VehicleEntryScreen::VehicleEntryScreen(VehicleType type, PlateOcrService& recognition,
                                       ParkSessionStore& sessions, BluetoothThermalPrinter& printer,
                                       PlatePhotoStore& photos, Clock clock, QWidget* parent)
    : Page(parent),
      m_type(type),
      m_settings(sessions.parking().toSettings()),
      m_recognition(recognition),
      m_sessions(sessions),
      m_printer(printer),
      m_photos(photos),
      m_clock(std::move(clock)) {
    setObjectName(QStringLiteral("vehicle-entry"));
    setAttribute(Qt::WA_StyledBackground, true);
    setProperty("page", true);
    auto* titleBar = new TitleBar(QStringLiteral("Entrée ") + label(type).toLower(), this);
    titleBar->setLeadingIcon(vehicleIcon(type), vehicleColor(type));
    m_phases = new QStackedWidget(this);
    m_phases->addWidget(buildForm());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(titleBar);
    layout->addWidget(m_phases, 1);
    // This call and the next write to labels that buildForm() creates, so they must come after it.
    refreshAmounts();
    setError(std::nullopt);
    // The navigator focuses the page it shows: the guard can type the plate at once, and
    // Enter saves.
    setFocusProxy(m_plate);
}

// An unanswered helmet question counts as no helmets here; it is save() that insists on an answer.
Money VehicleEntryScreen::total() const {
    return stayAmount(m_settings.priceOf(m_type), m_helmets.value_or(0), m_settings.helmetPrice);
}

// A chosen 0 is an answer, an empty choice is not. Types that take no helmets have nothing to
// answer.
bool VehicleEntryScreen::helmetAnswered() const {
    return !info(m_type).takesHelmets || m_helmets.has_value();
}

// Builds the first page. The plate widgets are created only for types that need a plate, so code
// that runs for other types too must test m_plate, m_plateTitle and m_duplicate for null before
// using them.
QWidget* VehicleEntryScreen::buildForm() {
    // Has no parent yet: the stacked widget takes ownership when the constructor adds the page.
    auto* form = new QWidget;
    form->setObjectName(QStringLiteral("form"));
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(10);

    if (info(m_type).takesHelmets) {
        column->addWidget(new SectionLabel(QStringLiteral("Casques déposés"), nullptr, content));
        m_helmetChoice =
            new SegmentedChoice({QStringLiteral("Aucun"), QStringLiteral("1"), QStringLiteral("2"),
                                 QStringLiteral("3")},
                                {QStringLiteral("helmet-0"), QStringLiteral("helmet-1"),
                                 QStringLiteral("helmet-2"), QStringLiteral("helmet-3")},
                                content);
        m_helmetChoice->setObjectName(QStringLiteral("helmet-choice"));
        connect(m_helmetChoice, &SegmentedChoice::segmentClicked, this,
                guarded([this](int value) { chooseHelmets(value); }));
        column->addWidget(m_helmetChoice);
        column->addSpacing(8);
    }

    if (info(m_type).needsPlate) {
        m_plateTitle = new SectionLabel(plateTitle(m_settings.allowEmptyPlate), nullptr, content);
        column->addWidget(m_plateTitle);
        m_plate = new QLineEdit(content);
        m_plate->setObjectName(QStringLiteral("plate-field"));
        m_plate->setPlaceholderText(QStringLiteral("11 AB 2345"));
        m_plate->setInputMethodHints(Qt::ImhUppercaseOnly | Qt::ImhNoPredictiveText);
        QFont plateFont = m_plate->font();
        plateFont.setPixelSize(22);
        plateFont.setWeight(QFont::Bold);
        plateFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
        m_plate->setFont(plateFont);
        m_plate->setMinimumHeight(54);
        // textEdited comes from the user's typing only, so the setText() inside onPlateEdited()
        // does not call that method again.
        connect(m_plate, &QLineEdit::textEdited, this,
                guarded([this](const QString& value) { onPlateEdited(value); }));
        // save() is a coroutine and a signal handler cannot await it, so its task is detached.
        connect(m_plate, &QLineEdit::returnPressed, this, guarded([this] { detach(save()); }));
        column->addWidget(m_plate);
        m_plateHint = styledLabel(QStringLiteral("Tapez le numéro, ex. 11AB2345"), 13,
                                  QFont::Normal, QColor::fromRgb(colors::kNeutralText), content,
                                  QStringLiteral("plate-hint"));
        column->addWidget(m_plateHint);
        // Stays hidden until refreshDuplicate() finds a vehicle inside with the same plate.
        m_duplicate = styledLabel({}, 14, QFont::DemiBold, QColor::fromRgb(colors::kAmberText),
                                  content, QStringLiteral("plate-duplicate"));
        m_duplicate->setWordWrap(true);
        m_duplicate->hide();
        column->addWidget(m_duplicate);
        // Also after a programmatic change of the text.
        connect(m_plate, &QLineEdit::textChanged, this, guarded([this] { refreshDuplicate(); }));
        column->addSpacing(8);
    }

    column->addWidget(buildAmounts());
    m_errorLabel = styledLabel({}, 14, QFont::DemiBold, QColor::fromRgb(colors::kDangerText),
                               content, QStringLiteral("form-error"));
    m_errorLabel->setWordWrap(true);
    column->addWidget(m_errorLabel);
    column->addStretch(1);

    m_saveButton = new QPushButton(QStringLiteral("Enregistrer · ticket client"), form);
    m_saveButton->setObjectName(QStringLiteral("save-print"));
    m_saveButton->setIcon(glyphIcon(icons::kPrint, Qt::white));
    m_saveButton->setIconSize(QSize(20, 20));
    m_saveButton->setMinimumHeight(56);
    // A click leaves the keyboard in the plate field.
    m_saveButton->setFocusPolicy(Qt::TabFocus);
    m_saveButton->setCursor(Qt::PointingHandCursor);
    m_saveSpinner = buttonSpinner(m_saveButton, Qt::white);
    connect(m_saveButton, &QPushButton::clicked, this, guarded([this] { detach(save()); }));

    auto* layout = new QVBoxLayout(form);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(scrolling(content, QStringLiteral("form-scroll")), 1);
    // The save button sits below the scroll area, not in it, so it stays in view on a short
    // window.
    auto* bottom = new QVBoxLayout;
    bottom->setContentsMargins(16, 8, 16, 16);
    bottom->addWidget(m_saveButton);
    layout->addLayout(bottom);
    return form;
}

// Only lays out the card. refreshAmounts() fills in the amounts and hides the helmet row when
// there are no helmets, so it has to run before the form is shown.
QWidget* VehicleEntryScreen::buildAmounts() {
    QFrame* amounts = cardFrame();
    amounts->setObjectName(QStringLiteral("amounts"));
    auto* rows = new QVBoxLayout(amounts);
    rows->setContentsMargins(16, 14, 16, 14);
    rows->setSpacing(10);
    const QColor grey = QColor::fromRgb(colors::kInkSoft);
    m_vehicleAmount =
        styledLabel({}, 15, QFont::DemiBold, kInk, amounts, QStringLiteral("vehicle-amount"));
    rows->addWidget(amountRow(styledLabel(label(m_type), 15, QFont::Medium, grey, amounts),
                              m_vehicleAmount, amounts));
    m_helmetRowLabel = styledLabel({}, 15, QFont::Medium, grey, amounts);
    m_helmetRowAmount =
        styledLabel({}, 15, QFont::DemiBold, kInk, amounts, QStringLiteral("helmet-amount"));
    m_helmetRow = amountRow(m_helmetRowLabel, m_helmetRowAmount, amounts);
    rows->addWidget(m_helmetRow);
    rows->addWidget(divider(amounts));
    m_totalAmount = styledLabel({}, 20, QFont::ExtraBold, QColor::fromRgb(colors::kBrandNavy),
                                amounts, QStringLiteral("total-amount"));
    rows->addWidget(
        amountRow(styledLabel(QStringLiteral("Total"), 17, QFont::ExtraBold, kInk, amounts),
                  m_totalAmount, amounts));
    return amounts;
}

// Builds the second page from the recorded stay, so m_saved must be set before the call. The
// client status and its icon are left blank for refreshPhaseTwo() to fill in.
QWidget* VehicleEntryScreen::buildPhaseTwo() {
    const ParkingSession& session = *m_saved;
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("phase2"));
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(10);

    QFrame* status = cardFrame(content);
    status->setObjectName(QStringLiteral("client-card"));
    auto* statusRow = new QHBoxLayout(status);
    statusRow->setContentsMargins(16, 14, 16, 14);
    statusRow->setSpacing(12);
    m_statusIcon = new QLabel(status);
    m_statusIcon->setFont(iconFont(30));
    statusRow->addWidget(m_statusIcon);
    auto* statusTexts = new QVBoxLayout;
    statusTexts->setSpacing(2);
    m_clientStatus =
        styledLabel({}, 16, QFont::Bold, kInk, status, QStringLiteral("client-status"));
    statusTexts->addWidget(m_clientStatus);
    QLabel* clientLine = styledLabel(session.ticketNumber + QStringLiteral("-C · ") +
                                         formatMoney(session.amount(), m_settings.currency),
                                     13, QFont::Medium, QColor::fromRgb(colors::kNeutralText),
                                     status, QStringLiteral("client-line"));
    statusTexts->addWidget(clientLine);
    statusRow->addLayout(statusTexts, 1);
    // A stay can have no plate, when the type needs none or the parking allows it to be left
    // empty.
    if (session.hasPlate()) {
        auto* plate = new PlateBadge(session.licensePlate, 14, status);
        plate->setObjectName(QStringLiteral("client-plate"));
        statusRow->addWidget(plate, 0, Qt::AlignVCenter);
    }
    column->addWidget(status);

    m_reprint = new QPushButton(QStringLiteral("Réimprimer le ticket client"), content);
    m_reprint->setObjectName(QStringLiteral("reprint-client"));
    m_reprint->setProperty("variant", "outlined");
    m_reprint->setIcon(glyphIcon(icons::kPrint, QColor::fromRgb(colors::kBrandNavy)));
    m_reprint->setCursor(Qt::PointingHandCursor);
    connect(m_reprint, &QPushButton::clicked, this, guarded([this] { detach(printClient()); }));
    column->addWidget(m_reprint);
    m_showTicket = new QPushButton(QStringLiteral("Afficher le ticket"), content);
    m_showTicket->setObjectName(QStringLiteral("show-ticket"));
    m_showTicket->setProperty("variant", "outlined");
    m_showTicket->setIcon(glyphIcon(icons::kQrCode, QColor::fromRgb(colors::kBrandNavy)));
    m_showTicket->setCursor(Qt::PointingHandCursor);
    connect(m_showTicket, &QPushButton::clicked, this,
            guarded([this] { detach(showClientTicket()); }));
    column->addWidget(m_showTicket);
    column->addSpacing(8);

    column->addWidget(new SectionLabel(QStringLiteral("Autres tickets"), nullptr, content));
    QFrame* options = cardFrame(content);
    options->setObjectName(QStringLiteral("options"));
    auto* optionRows = new QVBoxLayout(options);
    optionRows->setContentsMargins(4, 4, 4, 4);
    optionRows->setSpacing(4);
    // A checked option row; its check box sets `printIt`.
    auto option = [&](const QString& title, const QString& subtitle, const QString& key,
                      bool& printIt) {
        auto* row = new QWidget(options);
        auto* rowLayout = new QVBoxLayout(row);
        // Room for the focus ring the row wears for its check box.
        rowLayout->setContentsMargins(8, 8, 8, 8);
        rowLayout->setSpacing(0);
        row->setProperty("focusRadius", 10);
        auto* box = new QCheckBox(title, row);
        box->setObjectName(key);
        setFocusRingHost(box, row);
        // Checked before the signal is connected, so refreshPhaseTwo() does not run on a
        // half-built page. It also means printIt is not written here: the member must already be
        // true for the box and the flag to agree.
        box->setChecked(true);
        box->setCursor(Qt::PointingHandCursor);
        setTextStyle(box, 15, QFont::Bold, kInk);
        // printIt refers to a member of the screen, so the capture by reference stays valid after
        // this method returns. A local variable passed as printIt would dangle.
        connect(box, &QCheckBox::toggled, this, [this, &printIt](bool on) {
            printIt = on;
            refreshPhaseTwo();
        });
        rowLayout->addWidget(box);
        QLabel* sub =
            styledLabel(subtitle, 13, QFont::Normal, QColor::fromRgb(colors::kNeutralText), row);
        sub->setIndent(32);
        rowLayout->addWidget(sub);
        optionRows->addWidget(row);
    };
    option(QStringLiteral("Ticket ") + label(m_type).toLower(),
           QStringLiteral("À laisser sur ") + withArticle(m_type) + QStringLiteral(" · ") +
               session.ticketNumber + QStringLiteral("-") +
               QString::fromUtf16(info(m_type).ticketSuffix),
           QStringLiteral("opt-vehicle"), m_printVehicleTicket);
    // Without helmets there is no box to untick, so m_printHelmetTickets keeps its value;
    // refreshPhaseTwo() tests the helmet count along with it for that reason.
    if (session.helmetCount > 0) {
        // The rule lines up with the texts, as before the rows made room for the ring.
        auto* rule = new QHBoxLayout;
        rule->setContentsMargins(8, 0, 8, 0);
        rule->addWidget(divider(options));
        optionRows->addLayout(rule);
        // The first marker is the plural ending: 2 helmets give "Tickets casque × 2", 1 helmet
        // gives "Ticket casque × 1".
        option(QStringLiteral("Ticket%1 casque × %2")
                   .arg(session.helmetCount >= 2 ? QStringLiteral("s") : QString())
                   .arg(session.helmetCount),
               QStringLiteral("À fixer sur chaque casque"), QStringLiteral("opt-helmets"),
               m_printHelmetTickets);
    }
    column->addWidget(options);
    m_showOthers = new QPushButton(QStringLiteral("Afficher les autres tickets"), content);
    m_showOthers->setObjectName(QStringLiteral("show-other-tickets"));
    m_showOthers->setProperty("variant", "outlined");
    m_showOthers->setIcon(glyphIcon(icons::kQrCode, QColor::fromRgb(colors::kBrandNavy)));
    m_showOthers->setCursor(Qt::PointingHandCursor);
    connect(m_showOthers, &QPushButton::clicked, this,
            guarded([this] { detach(showOtherTickets()); }));
    column->addWidget(m_showOthers);
    column->addStretch(1);

    m_finishButton = new QPushButton(QStringLiteral("Terminer"), page);
    m_finishButton->setObjectName(QStringLiteral("finish-no-print"));
    m_finishButton->setProperty("variant", "outlined");
    m_finishButton->setCursor(Qt::PointingHandCursor);
    // The stay is already stored at this point, so leaving here only skips the tickets not yet
    // printed.
    connect(m_finishButton, &QPushButton::clicked, this,
            guarded([this] { finishWith(std::nullopt); }));
    m_printButton = new QPushButton(QStringLiteral("Imprimer"), page);
    m_printButton->setObjectName(QStringLiteral("print-secondary"));
    m_printButton->setIcon(glyphIcon(icons::kPrint, Qt::white));
    m_printButton->setIconSize(QSize(20, 20));
    m_printButton->setCursor(Qt::PointingHandCursor);
    m_printSpinner = buttonSpinner(m_printButton, Qt::white);
    connect(m_printButton, &QPushButton::clicked, this,
            guarded([this] { detach(printSecondary()); }));

    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(scrolling(content, QStringLiteral("phase2-scroll")), 1);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(16, 8, 16, 16);
    buttons->setSpacing(12);
    buttons->addWidget(m_finishButton, 1);
    buttons->addWidget(m_printButton, 2);
    layout->addLayout(buttons);
    return page;
}

// A second click on the chosen segment takes the answer back: clicking 2 sets two helmets,
// clicking 2 again leaves the question open, and save() will then ask for the number.
void VehicleEntryScreen::chooseHelmets(int value) {
    if (m_helmets == value) {
        m_helmets.reset();
    } else {
        m_helmets = value;
    }
    m_helmetChoice->setChosen(m_helmets);
    // The error may have been about the missing answer, so it goes as soon as the answer changes;
    // the next save checks again.
    setError(std::nullopt);
    refreshAmounts();
}

void VehicleEntryScreen::onPlateEdited(const QString& value) {
    const QString upper = value.toUpper();
    if (upper != value) {
        // setText() moves the cursor to the end, which would disturb typing in the middle of the
        // plate. The position is put back, limited to the new length: with "11 aB" and the cursor
        // after the "a", position 4 is kept in "11 AB".
        const int cursor = m_plate->cursorPosition();
        m_plate->setText(upper);
        m_plate->setCursorPosition(std::min(cursor, static_cast<int>(upper.size())));
    }
    m_plateHint->setText(upper.isEmpty() ? QStringLiteral("Tapez le numéro, ex. 11AB2345")
                                         : QStringLiteral("Saisi à la main"));
    setError(std::nullopt);
}

// Gives the plate in the form used for both the look-up and the record: the parser's best reading,
// or the trimmed text in upper case when the parser finds none. Empty when there is no plate field
// or only spaces were typed. Text the parser does not know is therefore kept, not refused.
QString VehicleEntryScreen::storedPlate() const {
    const QString typed = m_plate != nullptr ? m_plate->text().trimmed() : QString();
    if (typed.isEmpty()) {
        return {};
    }
    return m_recognition.parser().formatManualEntry(typed).value_or(typed.toUpper());
}

// Expects a plate as storedPlate() gives it, not the raw text of the field. An empty plate is
// passed to the store like the others.
std::optional<ParkingSession> VehicleEntryScreen::insideWithSamePlate(const QString& plate) const {
    try {
        return m_sessions.insideWithPlate(plate);
    } catch (const std::exception&) {
        // Only a warning: a failed look-up must not stop the entry.
        return std::nullopt;
    }
}

namespace {

// "depuis 08:12" today, "depuis le 14/12/2026 à 08:12" for an older entry.
QString since(const LocalDateTime& enteredAt, const LocalDateTime& now) {
    // Compares calendar dates, not elapsed time: an entry at 23:50 seen at 00:10 is already shown
    // with its date.
    if (enteredAt.date() == now.date()) {
        return QStringLiteral("depuis ") + formatTime(enteredAt);
    }
    return QStringLiteral("depuis le %1 à %2").arg(formatDate(enteredAt), formatTime(enteredAt));
}

}  // namespace

// Runs at each change of the plate text and once more after the duplicate question. The look-up is
// a direct call, so its time is spent between keystrokes.
void VehicleEntryScreen::refreshDuplicate() {
    if (m_duplicate == nullptr) {
        return;
    }
    const std::optional<ParkingSession> inside = insideWithSamePlate(storedPlate());
    // With no match the old text may stay in the label, since the label is hidden just below.
    if (inside) {
        m_duplicate->setText(QStringLiteral("Déjà au parking %1 · ticket %2")
                                 .arg(since(inside->enteredAt, m_clock()), inside->ticketNumber));
    }
    m_duplicate->setVisible(inside.has_value());
}

// The stay is taken by value: the coroutine keeps its own copy while the dialog is open, whatever
// becomes of the caller's.
QCoro::Task<bool> VehicleEntryScreen::confirmDuplicate(ParkingSession inside) {
    const QList<DialogAction> actions{
        {QStringLiteral("Annuler"), QStringLiteral("duplicate-cancel"), QStringLiteral("text")},
        {QStringLiteral("Enregistrer"), QStringLiteral("duplicate-save"), QStringLiteral("amber")}};
    // One arg() call fills in the three values together, so a percent sign in a plate typed by
    // hand is not taken for a place marker.
    const QString message =
        QStringLiteral("%1 est déjà au parking %2 (ticket %3).")
            .arg(inside.licensePlate, since(inside.enteredAt, m_clock()), inside.ticketNumber);
    const QString key = co_await showDialog(this, QStringLiteral("Enregistrer quand même\u00A0?"),
                                            message, actions);
    // Only the key of the save button means yes; any other answer counts as a refusal.
    co_return key == u"duplicate-save";
}

// No value clears the error and hides the label, so that it takes no room in the form.
void VehicleEntryScreen::setError(std::optional<QString> error) {
    m_error = std::move(error);
    m_errorLabel->setText(m_error.value_or(QString()));
    m_errorLabel->setVisible(m_error.has_value());
}

// The result can be ignored: there is no save to stop here, and readSettings() closes the screen
// by itself when the type is withdrawn.
void VehicleEntryScreen::parkingChanged() {
    readSettings();
}

// Brings the form up to the parking's present settings. Gives false when the vehicle type is no
// longer offered, and the caller must then stop, as the screen is finishing. Once the stay is
// saved it changes nothing and gives true.
bool VehicleEntryScreen::readSettings() {
    // After the save the tickets must match the stay as it was recorded.
    if (m_saved) {
        return true;
    }
    if (!m_sessions.parking().offers(m_type)) {
        // Its price no longer counts: nothing may be recorded at 0 F by default.
        if (!m_withdrawn) {
            // Set before finish(), so that a further call neither repeats the message nor finishes
            // the screen twice.
            m_withdrawn = true;
            showMessage(
                this,
                QStringLiteral("«\u00A0%1\u00A0» n'est plus proposé dans ce parking\u00A0: entrée "
                               "annulée.")
                    .arg(label(m_type)),
                MessageKind::failure);
            // Finishes without a result, since no stay was recorded.
            finish();
        }
        return false;
    }
    // save() takes its prices from this same copy, which keeps the recorded prices equal to those
    // on the form.
    m_settings = m_sessions.parking().toSettings();
    refreshAmounts();
    return true;
}

// The labels hold plain text, so this must be called after each change of m_settings or m_helmets.
void VehicleEntryScreen::refreshAmounts() {
    if (m_plateTitle != nullptr) {
        m_plateTitle->setText(plateTitle(m_settings.allowEmptyPlate));
    }
    const Money price = m_settings.priceOf(m_type);
    m_vehicleAmount->setText(price == 0 ? QStringLiteral("Gratuit")
                                        : formatMoney(price, m_settings.currency));
    const int helmets = m_helmets.value_or(0);
    m_helmetRow->setVisible(helmets >= 1);
    m_helmetRowLabel->setText(QStringLiteral("Casque × %1").arg(helmets));
    // A helmet price of 100 and 2 helmets give 200 on this row. A helmet price of 0 gives 0, shown
    // as "Gratuit".
    const Money helmetTotal = saturatingMul(m_settings.helmetPrice, helmets);
    m_helmetRowAmount->setText(helmetTotal == 0 ? QStringLiteral("Gratuit")
                                                : formatMoney(helmetTotal, m_settings.currency));
    // Unlike the rows above, the total goes through formatMoney() even when it is 0.
    m_totalAmount->setText(formatMoney(total(), m_settings.currency));
}

// Sets the busy flag and redraws what depends on it on both pages. The save button's spinner turns
// only until the stay is saved; later work is shown by refreshPhaseTwo(), which needs the second
// page to exist.
void VehicleEntryScreen::setWorking(bool busy) {
    setBusy(busy);
    m_saveButton->setEnabled(!busy);
    showSpinner(m_saveButton, m_saveSpinner, busy && !m_saved, glyphIcon(icons::kPrint, Qt::white));
    if (m_phaseTwo != nullptr) {
        refreshPhaseTwo();
    }
}

// Works out the state of the second page afresh from the busy flag, the print results and the two
// ticket options, so it can be called again at will and must be called after one of them changes.
// Needs m_saved and the widgets of buildPhaseTwo().
void VehicleEntryScreen::refreshPhaseTwo() {
    const bool busy = isBusy();
    m_statusIcon->setText(glyph(m_clientPrinted ? icons::kCheckCircle : icons::kWarning));
    setTextColor(m_statusIcon,
                 QColor::fromRgb(m_clientPrinted ? colors::kSuccess : colors::kDanger));
    m_clientStatus->setText(m_clientPrinted ? QStringLiteral("Ticket client imprimé")
                                            : QStringLiteral("Ticket client non imprimé"));
    // Offered until a client ticket has been printed; after that the button is gone.
    m_reprint->setVisible(!m_clientPrinted);
    m_reprint->setEnabled(!busy);
    // Once a print has failed the customer can leave with the ticket on screen, even while
    // another attempt runs.
    m_showTicket->setVisible(m_clientFailed);
    m_finishButton->setEnabled(!busy);
    // The helmet option counts only if the stay has helmets. With 0 helmets and the vehicle ticket
    // unticked nothing is left to print, even though m_printHelmetTickets may still be true.
    const bool anyTicket =
        m_printVehicleTicket || (m_printHelmetTickets && m_saved->helmetCount > 0);
    m_printButton->setEnabled(!busy && anyTicket);
    // Without a working printer each ticket chosen can still be handed over on screen.
    m_showOthers->setVisible((m_clientFailed || m_othersFailed) && anyTicket);
    showSpinner(m_printButton, m_printSpinner, busy && m_clientPrinted,
                glyphIcon(icons::kPrint, Qt::white));
}

// Checks the form, records the stay, starts the client ticket and moves to the second page, in
// that order. A withdrawn type, an open helmet question, a missing mandatory plate or a refused
// duplicate ends it before anything is stored.
QCoro::Task<void> VehicleEntryScreen::save() {
    // The button and the Enter key both lead here; a second request during a running one is
    // dropped.
    if (isBusy()) {
        co_return;
    }
    // The stay is recorded with the store's parking as it is now; the form shows the same.
    if (!readSettings()) {
        co_return;
    }
    if (!helmetAnswered()) {
        setError(QStringLiteral("Indiquez le nombre de casques."));
        co_return;
    }
    const QString typed = m_plate != nullptr ? m_plate->text().trimmed() : QString();
    // Read once: the plate that is checked, asked about and recorded is the same value, even
    // across the wait for the dialog.
    const QString plate = storedPlate();
    if (plate.isEmpty() && info(m_type).needsPlate && !m_settings.allowEmptyPlate) {
        setError(QStringLiteral("Immatriculation obligatoire dans ce parking."));
        co_return;
    }
    // Asked again at each save: the vehicle may have come in since the plate was typed.
    if (const std::optional<ParkingSession> inside = insideWithSamePlate(plate)) {
        // The screen can be destroyed while the dialog is open. The pointer is then null, and no
        // member may be touched after the await.
        QPointer<VehicleEntryScreen> self(this);
        // Busy while asking, so that a second Enter does not ask twice.
        setBusy(true);
        const bool confirmed = co_await confirmDuplicate(*inside);
        if (!self) {
            co_return;
        }
        // Released so that a refusal leaves the form usable. After a yes, setWorking() takes the
        // flag again with no await in between.
        setBusy(false);
        // The vehicle may have been found only at this save, so the warning under the field is
        // brought up to date, also when the guard cancels.
        refreshDuplicate();
        if (!confirmed) {
            co_return;
        }
    }
    setWorking(true);
    setError(std::nullopt);
    try {
        ParkingSession session;
        // There is no await between taking the number and saving the stay, so no other work of
        // this thread's event loop comes between the two.
        session.ticketNumber = m_sessions.nextTicketBase();
        session.plateCaptureMethod =
            typed.isEmpty() ? PlateCaptureMethod::none : PlateCaptureMethod::manual;
        session.platePhotoPath = m_photos.finalize();
        session.vehicleType = m_type;
        session.enteredAt = m_clock();
        // Falls back to 0 for types that take no helmets; for the others helmetAnswered() has been
        // checked above.
        session.helmetCount = m_helmets.value_or(0);
        // The prices in force are written into the stay itself, along with the helmet count.
        session.price = m_settings.priceOf(m_type);
        session.helmetPrice = m_settings.helmetPrice;
        session.licensePlate = plate;
        // A plate typed by the guard counts as verified. An empty field gives the method none and
        // an unverified stay.
        session.plateVerified =
            !plate.isEmpty() && session.plateCaptureMethod == PlateCaptureMethod::manual;
        session.id = m_sessions.save(session);
        // Set only once the store has accepted the stay and given its id. If the save throws,
        // m_saved stays empty and the form can be sent again.
        m_saved = session;
    } catch (const std::exception& e) {
        setError(QStringLiteral("Enregistrement impossible\u00A0: ") + errorText(e));
        setWorking(false);
        co_return;
    }
    // The ticket goes to the spooler first: the next step is built while it prints.
    QCoro::Task<std::optional<QString>> job = startClientTicket();
    // The plate field is on the page about to be hidden. Left as the proxy, it would receive the
    // focus that setFocus() below gives to the screen.
    setFocusProxy(nullptr);
    m_phaseTwo = buildPhaseTwo();
    m_phases->addWidget(m_phaseTwo);
    m_phases->setCurrentWidget(m_phaseTwo);
    // The page holds the keyboard (Escape still leaves); no option lights up by chance.
    setFocus(Qt::OtherFocusReason);
    // Runs while the screen is still busy, so the reprint, finish and print buttons start disabled
    // until the client ticket is done.
    refreshPhaseTwo();

    QPointer<VehicleEntryScreen> self(this);
    QCoro::Task<void> print = clientTicketDone(std::move(job));
    co_await std::move(print);
    if (self) {
        setWorking(false);
    }
}

// Called from the reprint button, which refreshPhaseTwo() disables during a job. The busy state
// set here is cleared by clientTicketDone().
QCoro::Task<void> VehicleEntryScreen::printClient() {
    setWorking(true);
    QCoro::Task<void> print = clientTicketDone(startClientTicket());
    co_await std::move(print);
}

// Hands on the printer's own task instead of awaiting it, which lets save() build the next page
// meanwhile. The task's value is the failure text; no value means success.
QCoro::Task<std::optional<QString>> VehicleEntryScreen::startClientTicket() {
    std::vector<TicketDocument> tickets{TicketBuilder(m_settings).buildClient(*m_saved)};
    return m_printer.tryPrintTickets(std::move(tickets));
}

// Waits for a client ticket, first print or reprint, and turns the outcome into the flags of the
// second page. A failure brings up the button that shows the ticket on screen; a later success
// hides it again.
QCoro::Task<void> VehicleEntryScreen::clientTicketDone(QCoro::Task<std::optional<QString>> job) {
    QPointer<VehicleEntryScreen> self(this);
    const std::optional<QString> failure = co_await std::move(job);
    if (!self) {
        co_return;
    }
    if (failure) {
        showMessage(this, QStringLiteral("Ticket client non imprimé\u00A0: ") + *failure,
                    MessageKind::failure);
    } else {
        m_clientPrinted = true;
    }
    // Both flags must be set before setWorking(), which redraws the page from them.
    m_clientFailed = failure.has_value();
    setWorking(false);
    emit clientPrintDone();
}

// Prints the chosen tickets as one job and, if it succeeds, ends the screen. After a failure the
// page stays, so the guard can try again or show the tickets.
QCoro::Task<void> VehicleEntryScreen::printSecondary() {
    if (isBusy()) {
        co_return;
    }
    std::vector<TicketDocument> tickets =
        TicketBuilder(m_settings)
            .buildSecondary(*m_saved, m_printHelmetTickets, m_printVehicleTicket);
    // With no ticket to print, this amounts to pressing the finish button.
    if (tickets.empty()) {
        finishWith(std::nullopt);
        co_return;
    }
    // Counted now because the vector is moved into the print job below.
    const auto count = static_cast<int>(tickets.size());
    QPointer<VehicleEntryScreen> self(this);
    setWorking(true);
    QCoro::Task<std::optional<QString>> job = m_printer.tryPrintTickets(std::move(tickets));
    const std::optional<QString> failure = co_await std::move(job);
    if (!self) {
        co_return;
    }
    // Set before setWorking(), whose redraw uses it to offer the tickets on screen.
    m_othersFailed = failure.has_value();
    setWorking(false);
    if (failure) {
        showMessage(this, QStringLiteral("Impression échouée\u00A0: ") + *failure,
                    MessageKind::failure);
        co_return;
    }
    const QString plural = count >= 2 ? QStringLiteral("s") : QString();
    // The second marker stands twice, for both plural endings: 3 tickets give "3 tickets
    // imprimés", 1 gives "1 ticket imprimé".
    finishWith(QStringLiteral("%1 ticket%2 imprimé%2").arg(count).arg(plural));
}

// Changes no print flag: a ticket shown on screen still counts as not printed.
QCoro::Task<void> VehicleEntryScreen::showClientTicket() {
    // The ticket of the stay as recorded, laid out for the paper the printer is set to.
    QCoro::Task<void> sheet =
        showTicketSheet(this, TicketBuilder(m_settings).buildClient(*m_saved), m_printer.paper());
    co_await std::move(sheet);
}

QCoro::Task<void> VehicleEntryScreen::showOtherTickets() {
    // Built once and kept in the coroutine, because the loop refers to its elements across the
    // awaits.
    const std::vector<TicketDocument> tickets =
        TicketBuilder(m_settings)
            .buildSecondary(*m_saved, m_printHelmetTickets, m_printVehicleTicket);
    const PaperWidth paper = m_printer.paper();
    QPointer<VehicleEntryScreen> self(this);
    // One sheet at a time: the next opens when the task of the one before has ended. The check
    // after each await matters because the next round passes this screen to the sheet again.
    for (const TicketDocument& ticket : tickets) {
        QCoro::Task<void> sheet = showTicketSheet(this, ticket, paper);
        co_await std::move(sheet);
        if (!self) {
            co_return;
        }
    }
}

// Gives Enter the main action of the page shown: save on the form, then print, or finish when
// there is nothing to print. Enter with a modifier, during a job or from a text field goes to the
// base class, which keeps a plate field's Enter from saving twice.
void VehicleEntryScreen::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // The plate field answers its own Enter, then lets it through.
    const bool fromField = qobject_cast<QLineEdit*>(QApplication::focusWidget()) != nullptr;
    if (!enter || event->modifiers() != Qt::NoModifier || isBusy() || fromField) {
        Page::keyPressEvent(event);
        return;
    }
    if (!m_saved) {
        detach(save());
    } else if (m_printButton->isEnabled()) {
        // m_saved and the second page are set in one stretch of save() without an await, so both
        // buttons exist here. click() runs the same handler as the mouse.
        m_printButton->click();
    } else {
        m_finishButton->click();
    }
}

// Needs m_saved, so it may be called from the second page only. The stay goes back as the screen's
// result whether or not its tickets were printed.
void VehicleEntryScreen::finishWith(const std::optional<QString>& message) {
    if (message) {
        showMessage(this, *message, MessageKind::success);
    }
    finish(QVariant::fromValue(*m_saved));
}

}  // namespace tambelio
