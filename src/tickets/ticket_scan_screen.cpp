/*
 * Runs the page where a ticket is read, looked up and its exit validated. A code from the input
 * widget passes through onCode(), which drops repeats, while a number typed in the dialog goes
 * straight to lookUp(). lookUp() and validate() ask the service, store the outcome in m_result and
 * m_validatedAt, and leave the drawing to showResult(), which builds a new panel instead of
 * updating the old one. Both set the page busy around the service call and clear it before
 * redrawing, because syncInput() enables the controls from that flag.
 */
#include "tickets/ticket_scan_screen.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/error_hooks.h"
#include "core/errors.h"
#include "core/text_format.h"
#include "tickets/desktop_scan_input.h"
#include "tickets/ticket_document.h"
#include "ui/animation.h"
#include "ui/card_frame.h"
#include "ui/column_scroll.h"
#include "ui/elided_label.h"
#include "ui/icons.h"
#include "ui/key_cap.h"
#include "ui/message_bar.h"
#include "ui/overlay.h"
#include "ui/overlay_dialog.h"
#include "ui/plate_badge.h"
#include "ui/spinner.h"
#include "ui/tambelio_theme.h"
#include "ui/text_style.h"
#include "ui/title_bar.h"

namespace tambelio {

namespace {

constexpr int kInfoLabelWidth = 90;
constexpr int kPanelInMs = 220;
// Names the search button and is also the answer the dialog gives back, so Enter in the field and
// a click on the button take the same path in manual().
const QString kSearchKey = QStringLiteral("manual-search");

const QColor kTextDark = QColor::fromRgb(colors::kInk);
const QColor kTextGrey = QColor::fromRgb(colors::kNeutralText);
const QColor kHintGrey = QColor::fromRgb(colors::kHintOnDark);

// The icon keeps the state's colour; the title takes its darker text variant.
struct StatusLook {
    QRgb icon;
    QRgb title;
    char16_t glyph;
};

// The three bases hold colours only: the glyph stays 0 until with() fills it in lookOf().
constexpr StatusLook kGreen{colors::kSuccess, colors::kSuccessText, 0};
constexpr StatusLook kRed{colors::kDanger, colors::kDangerText, 0};
constexpr StatusLook kAmberLook{colors::kAmber, colors::kAmberText, 0};

StatusLook with(StatusLook look, char16_t glyph) {
    look.glyph = glyph;
    return look;
}

// `validated` matters for alreadyExited alone: the same status is a green tick when this screen
// has just closed the stay, and a red block sign when the ticket had been used before.
StatusLook lookOf(ScanStatus status, bool validated) {
    switch (status) {
        case ScanStatus::inside:
            return with(kGreen, icons::kLocalParking);
        case ScanStatus::alreadyExited:
            return validated ? with(kGreen, icons::kCheckCircle) : with(kRed, icons::kBlock);
        case ScanStatus::plateMismatch:
            return with(kRed, icons::kWarning);
        case ScanStatus::notFound:
            return with(kAmberLook, icons::kHelpOutline);
        case ScanStatus::invalid:
            return with(kRed, icons::kQrCode);
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // that checks enum switches can report a status added later.
    return with(kRed, icons::kQrCode);
}

// A glyph of the icon font as a button icon, drawn at twice its size for sharp edges.
QIcon glyphIcon(char16_t code, const QColor& color, int pixelSize) {
    constexpr int kScale = 2;
    QPixmap pixmap(pixelSize * kScale, pixelSize * kScale);
    pixmap.fill(Qt::transparent);
    {
        // The painter lives in its own scope: it must have finished with the pixmap before the
        // ratio is set and the icon takes its copy.
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(iconFont(pixelSize * kScale));
        painter.setPen(color);
        painter.drawText(pixmap.rect(), Qt::AlignCenter, glyph(code));
    }
    // Set after the drawing, which counts in real pixels. For size 20 the pixmap is 40 by 40 with
    // a 40 pixel font, and the ratio of 2 then makes it show as 20 by 20. Set earlier, the painter
    // would scale by 2 as well and the glyph would overflow.
    pixmap.setDevicePixelRatio(kScale);
    return QIcon(pixmap);
}

// Dims the input while a lookup or an exit runs, under the spinner.
class BusyVeil : public QWidget {
public:
    explicit BusyVeil(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // An alpha of 150 out of 255 covers about 59 %, so the input stays visible underneath.
        painter.fillRect(rect(), QColor(6, 19, 31, 150));
    }
};

}  // namespace

TicketScanScreen::TicketScanScreen(std::unique_ptr<TicketScanService> service, QString currency,
                                   QWidget* parent)
    : Page(parent), m_service(std::move(service)), m_currency(std::move(currency)) {
    setObjectName(QStringLiteral("scan-screen"));

    auto* bar = new TitleBar(QStringLiteral("Scanner un ticket"), this);
    auto* manualButton = makeIconButton(icons::kKeyboard, QStringLiteral("Saisir le numéro"),
                                        QStringLiteral("scan-manual"), bar);
    bar->addAction(manualButton);
    connect(manualButton, &QToolButton::clicked, this, guarded([this] { detach(manual()); }));

    auto* inputHost = new QWidget(this);
    auto* stack = new QGridLayout(inputHost);
    stack->setContentsMargins(0, 0, 0, 0);
    m_input = new DesktopScanInput(inputHost);
    // Connected to onCode() and not to lookUp(), so that a reader sending the same ticket twice
    // does not cause a second lookup.
    connect(m_input, &DesktopScanInput::codeSubmitted, this,
            guarded([this](const QString& code) { onCode(code); }));
    stack->addWidget(m_input, 0, 0);
    m_veil = new BusyVeil(inputHost);
    m_veil->hide();
    // Same grid cell as the input, so the veil covers exactly its area and follows its size.
    // syncInput() shows it and raises it.
    stack->addWidget(m_veil, 0, 0);
    auto* spinner = new Spinner(QColor::fromRgb(colors::kAmber), m_veil);
    spinner->setObjectName(QStringLiteral("scan-busy"));
    spinner->setFixedSize(44, 44);
    auto* veilLayout = new QVBoxLayout(m_veil);
    veilLayout->addWidget(spinner, 0, Qt::AlignCenter);

    m_hint = new QLabel(QStringLiteral("Placez le QR code du ticket dans le cadre"), this);
    m_hint->setObjectName(QStringLiteral("scan-hint"));
    m_hint->setAlignment(Qt::AlignCenter);
    m_hint->setWordWrap(true);
    setTextStyle(m_hint, 14, QFont::Normal, kHintGrey);

    // Below the title bar the page scrolls: a short window still reaches the result's buttons.
    auto* body = new QWidget;
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(0);
    // The stretch gives the spare height to the input; the hint and the result below keep the
    // height they ask for.
    bodyLayout->addWidget(inputHost, 1);
    auto* hintLayout = new QVBoxLayout;
    hintLayout->setContentsMargins(24, 6, 24, 26);
    hintLayout->addWidget(m_hint);
    bodyLayout->addLayout(hintLayout);
    // Empty until showResult() puts a panel in it; it holds at most one, since the old panel is
    // taken out before the new one is added.
    m_bodyLayout = new QVBoxLayout;
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->addLayout(m_bodyLayout);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    m_scroll = columnScroll(body, this);
    layout->addWidget(m_scroll, 1);

    // The navigator focuses the page it shows: the field takes that focus.
    setFocusProxy(m_input);
    // Lets eventFilter() see Space before the line edit types it.
    m_input->field()->installEventFilter(this);
    connect(this, &Page::busyChanged, this, [this] { syncInput(); });
}

TicketScanScreen::~TicketScanScreen() = default;

// Must be given the same `validated` value as lookOf(), or the title and the icon would tell
// different stories about a closed stay.
QString TicketScanScreen::titleOf(const ScanResult& result, bool validated) {
    switch (result.status) {
        case ScanStatus::inside:
            return QStringLiteral("Au parking");
        case ScanStatus::alreadyExited:
            return validated ? QStringLiteral("Sortie validée")
                             : QStringLiteral("Ticket déjà utilisé");
        case ScanStatus::plateMismatch:
            return QStringLiteral("Plaque différente\u00A0!");
        case ScanStatus::notFound:
            return QStringLiteral("Ticket inconnu sur ce téléphone");
        case ScanStatus::invalid:
            return QStringLiteral("Ce n'est pas un ticket TAMBELIO");
    }
    return {};
}

// Takes the printable keys that come up to the page while another widget has the focus. With the
// focus on a button, the "T" of "TMB1|..." arrives here, moves the focus to the field and is
// passed on to it; the following characters then go there directly. Space is left out and keeps
// its normal handling. The focus test also stops a key the field itself let through from being
// sent back to it.
void TicketScanScreen::keyPressEvent(QKeyEvent* event) {
    const QString text = event->text();
    if (!text.isEmpty() && text.front().isPrint() && !text.front().isSpace() &&
        QApplication::focusWidget() != m_input->field()) {
        // The rest of the scan, its Enter included, reaches the field and nothing else.
        QLineEdit* field = m_input->field();
        field->setFocus(Qt::OtherFocusReason);
        // With the input disabled the character is dropped, yet still accepted below, so it has no
        // other effect on the page.
        if (m_input->isInputEnabled()) {
            QKeyEvent copy(event->type(), event->key(), event->modifiers(), text);
            // sendEvent() delivers at once, so this first character is in the field before the
            // next key is handled.
            QCoreApplication::sendEvent(field, &copy);
        }
        event->accept();
        return;
    }
    Page::keyPressEvent(event);
}

void TicketScanScreen::onCode(const QString& text) {
    // A reader that reads the ticket shown twice, or Enter again on the number shown.
    if (m_result && (m_lastCode == text || (m_result->qr && m_result->qr->number == text))) {
        // Both tests are needed. "pk125" is parsed as PK-000125 and that number is put in the
        // field; Enter then submits "PK-000125", which differs from the last code but equals the
        // number shown. The field is set again here because the reader has just typed into it.
        m_input->showCode(m_result->qr ? m_result->qr->number : QString());
        return;
    }
    lookUp(text);
}

// Null unless the result shown is a stay still inside. The pointer leads into m_result, so it must
// not be used after m_result is assigned or reset.
const ParkingSession* TicketScanScreen::awaitingExit() const {
    if (m_result && m_result->status == ScanStatus::inside && m_result->session) {
        return &*m_result->session;
    }
    return nullptr;
}

void TicketScanScreen::lookUp(const QString& text) {
    // A code that arrives during a lookup or an exit is dropped, not queued.
    if (isBusy()) {
        return;
    }
    // Copied: the lookup replaces the result it points into.
    const std::optional<ParkingSession> left =
        awaitingExit() ? std::optional(*awaitingExit()) : std::nullopt;
    setBusy(true);
    std::optional<ScanResult> found;
    try {
        // Kept apart from m_result until the call has succeeded, so an exception leaves the
        // result, the last code and the validation time as they were.
        found = m_service->lookup(text);
    } catch (const std::exception& error) {
        // Nothing was read: what was shown stays, and the same ticket may be scanned again.
        setBusy(false);
        // Rebuilds the panel from the unchanged result and puts its number back in the field, in
        // place of the text that failed.
        showResult();
        showFailure(error);
        return;
    }
    m_lastCode = text;
    m_result = std::move(found);
    // Cleared before the redraw: a time left from the previous exit would show a used ticket as
    // "Sortie validée".
    m_validatedAt.reset();
    setBusy(false);
    showResult();
    // A vehicle may have left with that ticket: the guard must be able to go back to it.
    if (left && (!m_result->session || m_result->session->id != left->id)) {
        // The stays are compared by id, not by ticket number: going from the client ticket to a
        // helmet ticket of the same stay gives no message, while an unknown ticket, which has no
        // stay, does.
        showMessage(this, left->ticketNumber + QStringLiteral("\u00A0: sortie non validée"),
                    MessageKind::failure);
    }
}

void TicketScanScreen::validate() {
    // Checked here because both the button and Space lead to this method. Once the exit is
    // validated the status is no longer inside, so a second press does nothing.
    if (isBusy() || !m_result || m_result->status != ScanStatus::inside || !m_result->session) {
        return;
    }
    setBusy(true);
    std::optional<ExitOutcome> outcome;
    try {
        outcome = m_service->validateExit(*m_result->session);
    } catch (const std::exception& error) {
        // The stay is still shown inside: the guard may try again.
        setBusy(false);
        showFailure(error);
        return;
    }
    // A stay closed elsewhere meanwhile reads as a used ticket, with the exit that stands.
    m_validatedAt = outcome->closedNow ? outcome->session.exitedAt : std::nullopt;
    // The status is alreadyExited whoever closed the stay; m_validatedAt alone decides between
    // "Sortie validée" and "Ticket déjà utilisé". The scanned data is carried over so that the
    // number stays on the panel and a repeat of the ticket is still recognised.
    m_result = ScanResult{ScanStatus::alreadyExited, m_result->qr, std::move(outcome->session)};
    setBusy(false);
    showResult();
}

// Back to the empty page. With no result, onCode() does not treat a code as a repeat, so the same
// ticket can be looked up again. A stay still inside is left without the message that lookUp()
// gives.
void TicketScanScreen::next() {
    m_result.reset();
    m_lastCode.reset();
    m_validatedAt.reset();
    showResult();
}

bool TicketScanScreen::eventFilter(QObject* watched, QEvent* event) {
    // Space never starts a scan: with no scan under way it validates the exit shown, if any.
    if (watched == m_input->field() && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // While a scan is under way, Space belongs to its text and goes on to the field, as does
        // Space with a modifier.
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier &&
            m_input->isIdle()) {
            if (awaitingExit()) {
                validate();
            }
            // Consumed even when there is no exit to validate, so the field never receives it.
            return true;
        }
    }
    return Page::eventFilter(watched, event);
}

QCoro::Task<void> TicketScanScreen::manual() {
    auto* field = new QLineEdit;
    field->setObjectName(QStringLiteral("manual-field"));
    field->setPlaceholderText(QStringLiteral("PK-000125"));
    field->setInputMethodHints(Qt::ImhPreferUppercase | Qt::ImhNoPredictiveText);
    // The dialog deletes the field when it closes; its text is kept here.
    auto typed = std::make_shared<QString>();
    // The lambda shares ownership of the string, and the connection ends with the field, so the
    // text is still readable after the dialog has deleted its widgets.
    connect(field, &QLineEdit::textChanged, field, [typed](const QString& text) { *typed = text; });
    connect(field, &QLineEdit::returnPressed, field, [field] {
        if (Overlay* overlay = Overlay::of(field)) {
            overlay->close(kSearchKey);
        }
    });
    // The page may be destroyed while the dialog is open. After the wait, `self` has to be tested
    // before any member is touched, which is why it comes first in the condition below.
    const QPointer<TicketScanScreen> self(this);
    auto task = showDialog(
        this, QStringLiteral("N° du ticket"), field,
        {{QStringLiteral("Annuler"), QStringLiteral("manual-cancel"), QStringLiteral("text")},
         {QStringLiteral("Rechercher"), kSearchKey, QStringLiteral("amber")}});
    const QString key = co_await std::move(task);
    if (!self || key != kSearchKey || typed->trimmed().isEmpty() || isBusy()) {
        co_return;
    }
    // Bypasses the repeat test of onCode(): typing the number already shown reads the stay again
    // from the service.
    lookUp(*typed);
}

// Runs on each busyChanged signal and at the end of a redraw, since a new panel brings a new
// button that has not yet taken the busy state.
void TicketScanScreen::syncInput() {
    m_input->setInputEnabled(!isBusy());
    m_veil->setVisible(isBusy());
    if (isBusy()) {
        m_veil->raise();
    }
    if (m_panel) {
        // Null for results other than inside, whose panel has no such button.
        if (auto* button = m_panel->findChild<QPushButton*>(QStringLiteral("scan-validate"))) {
            button->setEnabled(!isBusy());
        }
    }
}

void TicketScanScreen::showResult() {
    if (m_panel) {
        // Later: the click that got here may come from a button of this panel.
        m_bodyLayout->removeWidget(m_panel);
        // Hidden at once, because the deletion waits for the event loop and the old panel would
        // otherwise stay visible beside the new one.
        m_panel->hide();
        m_panel->deleteLater();
        m_panel = nullptr;
    }
    if (m_result) {
        m_hint->hide();
        m_panel = resultPanel(*m_result);
        m_bodyLayout->addWidget(m_panel);
        m_panel->show();
        anim::fadeSlideIn(m_panel, QPointF(0.0, 0.15), kPanelInMs);
        // In a short window the result, not the field, is what the guard must see.
        QTimer::singleShot(0, this, [this, panel = m_panel] {
            if (panel) {
                m_scroll->ensureWidgetVisible(panel, 0, 0);
            }
        });
    } else {
        m_hint->show();
    }
    syncInput();
    // The ticket looked up, not the raw text read; the next scan replaces it.
    m_input->showCode(m_result && m_result->qr ? m_result->qr->number : QString());
    // The keys of the next scan go to the field, never to a button.
    m_input->field()->setFocus(Qt::OtherFocusReason);
}

void TicketScanScreen::showFailure(const std::exception& error) {
    showMessage(this, errorText(error), MessageKind::failure);
}

QWidget* TicketScanScreen::info(const QString& label, const QString& value, QWidget* parent) const {
    auto* row = new QWidget(parent);
    auto* name = new QLabel(label, row);
    name->setFixedWidth(kInfoLabelWidth);
    setTextStyle(name, 14, QFont::Normal, kTextGrey);
    auto* text = new ElidedLabel(value, row);
    // The object name contains the displayed label, as in "info-Entrée": changing the wording
    // changes the name by which the value is found.
    text->setObjectName(QStringLiteral("info-") + label);
    setTextStyle(text, 15, QFont::DemiBold, kTextDark);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(name);
    layout->addWidget(text, 1);
    return row;
}

// Builds one of three bodies: the details of the stay when there is one, what the QR code says for
// an unknown ticket, or just the title and buttons. The look and the title depend on
// m_validatedAt, so it must be up to date before the call.
QWidget* TicketScanScreen::resultPanel(const ScanResult& result) {
    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("scan-result"));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(20, 18, 20, 20);
    layout->setSpacing(10);

    const StatusLook look = lookOf(result.status, m_validatedAt.has_value());
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    titleRow->addWidget(iconLabel(look.glyph, 28, QColor::fromRgb(look.icon), panel));
    auto* title = new QLabel(titleOf(result, m_validatedAt.has_value()), panel);
    title->setObjectName(QStringLiteral("result-title"));
    setTextStyle(title, 19, QFont::ExtraBold, QColor::fromRgb(look.title));
    titleRow->addWidget(title, 1);
    if (result.qr) {
        auto* number = new QLabel(result.qr->number, panel);
        number->setObjectName(QStringLiteral("result-number"));
        setTextStyle(number, 12, QFont::Medium, kTextGrey);
        titleRow->addWidget(number);
    }
    layout->addLayout(titleRow);

    if (result.qr && result.qr->kind == TicketKind::casque) {
        // "PGA-000042-H2" gives 2. A number ending in "-H" without digits is still a helmet ticket
        // but has no index, and the text then shows none.
        const QString index =
            result.qr->helmetIndex ? QString::number(*result.qr->helmetIndex) : QString();
        auto* helmet = new QLabel(
            QStringLiteral("Ticket casque n° ") + index + QStringLiteral(" — rendre le casque"),
            panel);
        helmet->setObjectName(QStringLiteral("result-helmet"));
        setTextStyle(helmet, 15, QFont::Bold, kTextDark);
        layout->addWidget(helmet);
    }

    if (result.session) {
        const ParkingSession& stay = *result.session;
        layout->addWidget(divider(panel));

        auto* vehicleRow = new QHBoxLayout;
        vehicleRow->setSpacing(8);
        vehicleRow->addWidget(
            iconLabel(vehicleIcon(stay.vehicleType), 24, vehicleColor(stay.vehicleType), panel));
        auto* type = new QLabel(label(stay.vehicleType), panel);
        type->setObjectName(QStringLiteral("result-vehicle"));
        setTextStyle(type, 15, QFont::DemiBold, kTextDark);
        vehicleRow->addWidget(type);
        vehicleRow->addStretch();
        if (stay.hasPlate()) {
            auto* plate = new PlateBadge(stay.licensePlate, 18, panel);
            plate->setObjectName(QStringLiteral("result-plate"));
            vehicleRow->addWidget(plate);
        } else {
            auto* none = new QLabel(QStringLiteral("Sans plaque"), panel);
            none->setObjectName(QStringLiteral("result-no-plate"));
            setTextStyle(none, 14, QFont::Normal, kTextGrey);
            vehicleRow->addWidget(none);
        }
        layout->addLayout(vehicleRow);

        if (result.status == ScanStatus::plateMismatch && result.qr) {
            auto* warning = new QLabel(panel);
            warning->setObjectName(QStringLiteral("result-plate-warning"));
            // The style comes before the text is shortened below, because the font metrics must be
            // those of the font finally drawn.
            setTextStyle(warning, 14, QFont::DemiBold, QColor::fromRgb(colors::kDangerText));
            warning->setWordWrap(true);
            // A forged payload may carry any length of text in its plate field.
            const QString plate = warning->fontMetrics().elidedText(
                result.qr->plate, Qt::ElideMiddle, DesktopScanInput::kColumnWidth / 2);
            warning->setText(QStringLiteral("Le QR indique «\u00A0") + plate +
                             QStringLiteral("\u00A0». Vérifiez le véhicule."));
            layout->addWidget(warning);
        }

        layout->addWidget(info(QStringLiteral("Entrée"), formatDateTime(stay.enteredAt), panel));
        if (stay.exitedAt) {
            layout->addWidget(
                info(QStringLiteral("Sortie"), formatDateTime(*stay.exitedAt), panel));
        }
        // Computed once, at the clock's time when the panel is built; it does not advance while
        // the panel stays open.
        layout->addWidget(info(QStringLiteral("Durée"),
                               formatDuration(stay.stayAt(m_service->clock()())), panel));
        if (stay.helmetCount > 0) {
            layout->addWidget(
                info(QStringLiteral("Casques"), QString::number(stay.helmetCount), panel));
        }
        layout->addWidget(
            info(QStringLiteral("Payé"), formatMoney(stay.amount(), m_currency), panel));
    } else if (result.status == ScanStatus::notFound && result.qr) {
        // A typed number carries neither plate nor entry time, so these two rows appear only for a
        // payload that holds them.
        if (!result.qr->plate.isEmpty()) {
            layout->addWidget(info(QStringLiteral("Plaque (QR)"), result.qr->plate, panel));
        }
        if (result.qr->enteredAt) {
            layout->addWidget(
                info(QStringLiteral("Entrée (QR)"), formatDateTime(*result.qr->enteredAt), panel));
        }
        auto* note = new QLabel(
            QStringLiteral("Ce ticket a peut-être été émis par un autre téléphone."), panel);
        note->setObjectName(QStringLiteral("result-note"));
        note->setWordWrap(true);
        setTextStyle(note, 13, QFont::Normal, kTextGrey);
        layout->addWidget(note);
    }

    layout->addSpacing(6);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    auto* nextButton = new QPushButton(QStringLiteral("Suivant"), panel);
    nextButton->setObjectName(QStringLiteral("scan-next"));
    nextButton->setProperty("variant", QStringLiteral("outlined"));
    // Widths by stretch alone: "Valider la sortie" twice as wide as "Suivant".
    nextButton->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    connect(nextButton, &QPushButton::clicked, this, guarded([this] { next(); }));
    buttons->addWidget(nextButton, 1);
    if (result.status == ScanStatus::inside) {
        auto* validateButton = new QPushButton(QStringLiteral("Valider la sortie"), panel);
        // syncInput() finds the button by this name to disable it during a service call; the two
        // must change together.
        validateButton->setObjectName(QStringLiteral("scan-validate"));
        validateButton->setProperty("variant", QStringLiteral("success"));
        validateButton->setIcon(glyphIcon(icons::kExitToApp, Qt::white, 20));
        validateButton->setIconSize(QSize(20, 20));
        validateButton->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        validateButton->setToolTip(QStringLiteral("Touche Espace"));
        addKeyCap(validateButton, QStringLiteral("Espace"));
        connect(validateButton, &QPushButton::clicked, this, guarded([this] { validate(); }));
        buttons->addWidget(validateButton, 2);
    }
    layout->addLayout(buttons);
    return panel;
}

}  // namespace tambelio
