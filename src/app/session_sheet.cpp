/*
 * Shows one stay in a sheet, from which it can be closed and its client ticket reprinted or
 * displayed. The sheet works on its own copy, m_session: exit writes to the store, updates the
 * copy, tells the controller, then calls refresh to set the rows and buttons. The buttons start
 * detached coroutines, so exit and reprint check after a wait that the sheet still exists. Both
 * share m_busy, which keeps one from running during the other.
 */
#include "app/session_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <optional>

#include "core/app_controller.h"
#include "core/auth.h"
#include "core/error_hooks.h"
#include "core/errors.h"
#include "core/park_session_store.h"
#include "core/text_format.h"
#include "tickets/bluetooth_printer.h"
#include "tickets/ticket_document.h"
#include "tickets/ticket_sheet.h"
#include "ui/animation.h"
#include "ui/bottom_sheet.h"
#include "ui/icons.h"
#include "ui/message_bar.h"
#include "ui/overlay.h"
#include "ui/overlay_dialog.h"
#include "ui/plate_badge.h"
#include "ui/tambelio_theme.h"
#include "ui/text_style.h"
#include "ui/tray_box.h"
#include "ui/vehicle_avatar.h"

namespace tambelio {

namespace {

constexpr QRgb kInk = colors::kInk;
constexpr int kLabelColumn = 110;
constexpr int kMarkMs = 300;

QLabel* textLabel(const QString& text, int pixelSize, QFont::Weight weight, QRgb color) {
    auto* label = new QLabel(text);
    // Names and ticket numbers are shown as they are; without this, a QLabel would render text
    // that looks like HTML.
    label->setTextFormat(Qt::PlainText);
    setTextStyle(label, pixelSize, weight, QColor::fromRgb(color));
    return label;
}

// "14/03/2025 08:05 · Awa", or the moment alone when nobody is known.
QString momentBy(const LocalDateTime& at, const std::optional<QString>& by) {
    QString text = formatDateTime(at);
    // An empty name counts as unknown, so no separator is left hanging at the end.
    if (by && !by->isEmpty()) {
        text += QStringLiteral(" · ") + *by;
    }
    return text;
}

}  // namespace

ExitedMark::ExitedMark(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("sheet-exited"));
    // Kept in a member so that sizeHint and paintEvent measure the text with the same font.
    m_font = font();
    m_font.setPixelSize(17);
    m_font.setWeight(QFont::Bold);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QString ExitedMark::text() const {
    return QStringLiteral("Sorti");
}

QSize ExitedMark::sizeHint() const {
    const QFontMetrics metrics(m_font);
    // Icon, gap and text: a text 40 px wide asks for 26 + 8 + 40 = 74. paintEvent uses the same
    // widths, so they must be changed together.
    return {26 + 8 + metrics.horizontalAdvance(text()), 34};
}

// Fades and grows the mark by taking m_progress to 1. A duration of 0 goes straight to the final
// state.
void ExitedMark::appear() {
    const int duration = anim::duration(kMarkMs);
    if (duration == 0) {
        m_progress = 1.0;
        update();
        return;
    }
    auto* animation = new QVariantAnimation(this);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(duration);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_progress = value.toReal();
        update();
    });
    // Each call makes a new animation, which frees itself at the end; being a child of the mark,
    // it also goes if the mark is destroyed first.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void ExitedMark::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_progress);
    // Goes from 90 % to full size: at a progress of 0.5 the mark is at 95 % and half opaque.
    const qreal scale = 0.9 + 0.1 * m_progress;
    // Moving the origin to the centre and back makes the mark grow from its middle rather than
    // from its top left corner.
    painter.translate(width() / 2.0, height() / 2.0);
    painter.scale(scale, scale);
    painter.translate(-width() / 2.0, -height() / 2.0);

    const QColor green = QColor::fromRgb(colors::kSuccessText);
    const QFontMetrics metrics(m_font);
    const int textWidth = metrics.horizontalAdvance(text());
    const int total = 26 + 8 + textWidth;
    // In a width of 200 with a total of 74, the icon starts at 63 and the text 34 px further, at
    // 97.
    const int left = (width() - total) / 2;
    painter.setPen(green);
    painter.setFont(iconFont(26));
    painter.drawText(QRect(left, 0, 26, height()), Qt::AlignCenter, glyph(icons::kCheckCircle));
    painter.setFont(m_font);
    painter.drawText(QRect(left + 34, 0, textWidth, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     text());
}

// Builds the widgets once. What changes when the stay is closed is left to refresh, called last
// because it needs the rows, the buttons and the mark to exist.
SessionSheet::SessionSheet(AppController& controller, ParkingSession session, QWidget* parent)
    : QWidget(parent), m_controller(controller), m_session(std::move(session)) {
    setObjectName(QStringLiteral("session-sheet"));

    auto* header = new QHBoxLayout;
    header->setSpacing(14);
    header->addWidget(new VehicleAvatar(m_session.vehicleType, 48), 0, Qt::AlignVCenter);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    auto* type = textLabel(label(m_session.vehicleType), 20, QFont::ExtraBold, kInk);
    type->setObjectName(QStringLiteral("sheet-type"));
    auto* ticket = textLabel(m_session.ticketNumber, 13, QFont::Medium, colors::kNeutralText);
    ticket->setObjectName(QStringLiteral("sheet-ticket"));
    names->addWidget(type);
    names->addWidget(ticket);
    header->addLayout(names, 1);
    if (m_session.hasPlate()) {
        auto* plate = new PlateBadge(m_session.licensePlate, 17);
        plate->setObjectName(QStringLiteral("sheet-plate"));
        header->addWidget(plate, 0, Qt::AlignVCenter);
    }

    auto* box = new TrayBox;
    box->setObjectName(QStringLiteral("sheet-rows"));
    auto* rows = new QVBoxLayout(box);
    rows->setContentsMargins(16, 14, 16, 14);
    rows->setSpacing(10);
    addRow(rows, QStringLiteral("Entrée"), momentBy(m_session.enteredAt, m_session.enteredBy));
    // The exit and the duration start empty; refresh finds these rows again by their label.
    addRow(rows, QStringLiteral("Sortie"), {});
    addRow(rows, QStringLiteral("Durée"), {});
    if (m_session.helmetCount > 0) {
        addRow(rows, QStringLiteral("Casques"), QString::number(m_session.helmetCount));
    }
    addRow(rows, QStringLiteral("Payé"), formatMoney(m_session.amount(), QStringLiteral("FCFA")));

    m_reprint = new QPushButton(QStringLiteral("Réimprimer"));
    m_reprint->setObjectName(QStringLiteral("sheet-reprint"));
    m_reprint->setProperty("variant", QStringLiteral("outlined"));
    m_reprint->setIcon(glyphIcon(icons::kPrint, QColor::fromRgb(colors::kBrandNavy)));
    m_reprint->setIconSize(QSize(20, 20));
    m_reprint->setCursor(Qt::PointingHandCursor);
    m_exit = new QPushButton(QStringLiteral("Valider la sortie"));
    m_exit->setObjectName(QStringLiteral("sheet-exit"));
    m_exit->setProperty("variant", QStringLiteral("success"));
    m_exit->setIcon(glyphIcon(icons::kExitToApp, Qt::white));
    m_exit->setIconSize(QSize(20, 20));
    m_exit->setCursor(Qt::PointingHandCursor);
    // Once the stay is closed nothing is left to do here: the sheet says how to leave it.
    m_close = new QPushButton(QStringLiteral("Fermer"));
    m_close->setObjectName(QStringLiteral("sheet-close"));
    m_close->setCursor(Qt::PointingHandCursor);
    connect(m_close, &QPushButton::clicked, this, guarded([this] {
                // Null when the sheet is not inside an overlay; the click then does nothing.
                if (Overlay* sheet = Overlay::of(this)) {
                    sheet->close();
                }
            }));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addWidget(m_reprint, 1);
    // The exit and close buttons have the same stretch and are never shown together, so the
    // reprint button keeps its third of the row when one replaces the other.
    buttons->addWidget(m_exit, 2);
    buttons->addWidget(m_close, 2);
    connect(m_reprint, &QPushButton::clicked, this, guarded([this] {
                auto task = reprint();
                detach(std::move(task));
            }));
    connect(m_exit, &QPushButton::clicked, this, guarded([this] {
                auto task = exit();
                detach(std::move(task));
            }));

    m_showTicket = new QPushButton(QStringLiteral("Afficher le ticket"));
    m_showTicket->setObjectName(QStringLiteral("sheet-show-ticket"));
    m_showTicket->setProperty("variant", QStringLiteral("text"));
    m_showTicket->setIcon(glyphIcon(icons::kQrCode, QColor::fromRgb(colors::kBrandNavy)));
    m_showTicket->setIconSize(QSize(20, 20));
    m_showTicket->setCursor(Qt::PointingHandCursor);
    connect(m_showTicket, &QPushButton::clicked, this, guarded([this] {
                auto task = showTicket();
                detach(std::move(task));
            }));

    m_exited = new ExitedMark;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->setSpacing(16);
    layout->addLayout(header);
    layout->addWidget(box);
    layout->addLayout(buttons);
    layout->addWidget(m_showTicket, 0, Qt::AlignHCenter);
    layout->addWidget(m_exited);
    refresh();
}

// Looks a row up by its visible label. A row that was not added, such as "Casques" without
// helmets, gives an empty string.
QString SessionSheet::value(const QString& label) const {
    QLabel* value = m_values.value(label);
    return value != nullptr ? value->text() : QString();
}

void SessionSheet::addRow(QLayout* box, const QString& label, const QString& value) {
    auto* name = textLabel(label, 13, QFont::Medium, colors::kNeutralText);
    name->setFixedWidth(kLabelColumn);
    auto* text = textLabel(value, 14, QFont::Bold, kInk);
    // The label is used as it stands, accents included, so the exit row is named "sheet-Sortie".
    text->setObjectName(QStringLiteral("sheet-") + label);
    text->setWordWrap(true);
    // Together with word wrap, this lets a long moment and name break into lines instead of
    // widening the sheet.
    text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(name, 0, Qt::AlignTop);
    row->addWidget(text, 1);
    // The box must be a QVBoxLayout, as the cast does not check it.
    static_cast<QVBoxLayout*>(box)->addLayout(row);
    // Labels serve as keys, so each must be used once: a second row with the same label would take
    // the first one's place here.
    m_values.insert(label, text);
}

// Sets whatever depends on the stay being open or closed. The two lookups are not checked for
// null, so their labels must match those given to addRow in the constructor.
void SessionSheet::refresh() {
    const LocalDateTime now = m_controller.clock()();
    m_values.value(QStringLiteral("Sortie"))
        ->setText(m_session.exitedAt ? momentBy(*m_session.exitedAt, m_session.exitedBy)
                                     : QStringLiteral("Encore au parking"));
    m_values.value(QStringLiteral("Durée"))->setText(formatDuration(m_session.stayAt(now)));
    // While the stay is open the exit button shows; once it is closed, the close button and the
    // mark replace it.
    m_exit->setVisible(m_session.isInside());
    m_close->setVisible(!m_session.isInside());
    m_exited->setVisible(!m_session.isInside());
    m_reprint->setEnabled(!m_busy);
    m_exit->setEnabled(!m_busy);
}

// Signals only real changes, so a listener never receives the same state twice in a row.
void SessionSheet::setBusy(bool busy) {
    if (busy == m_busy) {
        return;
    }
    m_busy = busy;
    m_reprint->setEnabled(!busy);
    m_exit->setEnabled(!busy);
    emit busyChanged(busy);
}

QCoro::Task<void> SessionSheet::exit() {
    // The sheet can be destroyed while the question is open; the pointer then turns null, whereas
    // this would dangle.
    const QPointer<SessionSheet> self(this);
    const QString message = QStringLiteral("Sans scanner le ticket ") + m_session.ticketNumber +
                            QStringLiteral(". Vérifiez la plaque du véhicule.");
    auto question = showDialog(
        this, QStringLiteral("Valider la sortie\u00A0?"), message,
        {{QStringLiteral("Annuler"), QStringLiteral("cancel"), QStringLiteral("text")},
         {QStringLiteral("Valider"), QStringLiteral("confirm"), QStringLiteral("success")}});
    const QString answer = co_await std::move(question);
    // self is tested first because the other tests read members. The busy flag and the stay are
    // looked at again since both may have changed while the question was open.
    if (!self || answer != u"confirm" || m_busy || !m_session.isInside()) {
        co_return;
    }
    // Fetched after the answer, so that no store pointer is held across the wait.
    ParkSessionStore* store = m_controller.sessions();
    if (store == nullptr || !m_session.id) {
        // Only stored stays of an active parking are shown; nothing to close otherwise.
        co_return;
    }
    setBusy(true);
    // One moment serves both the store and the sheet, so the two show the same exit time.
    const LocalDateTime now = m_controller.clock()();
    std::optional<QString> failure;
    bool closedHere = false;
    std::optional<ParkingSession> stored;
    try {
        closedHere = store->markExited(*m_session.id, now);
        if (!closedHere) {
            // Closed meanwhile (a scan, another sheet): the first exit stands, shown as stored.
            stored = store->findById(*m_session.id);
            // Neither closed here nor found: the stay is not in the store. Throwing sends this
            // through the same handling as a store error.
            if (!stored) {
                throw StateError(QStringLiteral("Ce séjour n'est pas enregistré."));
            }
        }
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    // m_session has not been touched at this point, so the stay still shows as open and the button
    // can be used again.
    if (failure) {
        showMessage(this, *failure, MessageKind::failure);
        setBusy(false);
        co_return;
    }
    // The stay is closed from here on, whatever the refresh of the figures says.
    if (closedHere) {
        const auto& user = m_controller.auth().currentUser();
        m_session.exitedAt = now;
        // Without a signed-in user the exit row shows the moment alone.
        m_session.exitedBy = user ? std::optional<QString>(user->name) : std::nullopt;
    } else {
        m_session = std::move(*stored);
    }
    // The exit is already stored, so an error here does not undo it; its text is kept and shown
    // after the sheet has been updated.
    try {
        m_controller.changed();
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    // changed() may run code that closes the sheet, so self is tested again before any widget is
    // used.
    if (!self) {
        co_return;
    }
    // Before appear, because this is what makes the mark visible.
    refresh();
    m_exited->appear();
    if (failure) {
        showMessage(this, *failure, MessageKind::failure);
    }
    // Last, since refresh leaves the buttons disabled while m_busy is set; this enables them and
    // tells the listeners.
    setBusy(false);
}

QCoro::Task<void> SessionSheet::reprint() {
    // Also covers calls that do not come from the button, which is disabled while busy.
    if (m_busy) {
        co_return;
    }
    const QPointer<SessionSheet> self(this);
    // Holds until the print job ends, so neither a second print nor an exit can start from this
    // sheet meanwhile.
    setBusy(true);
    std::vector<TicketDocument> documents{clientTicket()};
    QCoro::Task<std::optional<QString>> job =
        m_controller.printer().tryPrintTickets(std::move(documents));
    const std::optional<QString> failure = co_await std::move(job);
    // Printing can outlast the sheet; its outcome is then dropped, as there is nowhere left to
    // show it.
    if (!self) {
        co_return;
    }
    // A value is the error text; no value means the ticket was printed.
    if (failure) {
        showMessage(this, *failure, MessageKind::failure);
    } else {
        showMessage(this, QStringLiteral("Ticket client réimprimé"), MessageKind::success);
    }
    setBusy(false);
}

// Built anew on each call from the current m_session, so a ticket asked for after the exit uses
// the updated stay. Without an active parking the builder gets default settings.
TicketDocument SessionSheet::clientTicket() const {
    const auto& parking = m_controller.activeParking();
    const TicketBuilder builder(parking ? parking->toSettings() : ParkingSettings{});
    return builder.buildClient(m_session);
}

// Does not touch m_busy, so the ticket can be displayed during a print. Nothing of the sheet is
// used after the wait, so no pointer check is needed.
QCoro::Task<void> SessionSheet::showTicket() {
    QCoro::Task<void> sheet = showTicketSheet(this, clientTicket(), m_controller.printer().paper());
    co_await std::move(sheet);
}

// Ends when the bottom sheet's task does, and drops its result. The stay is moved into the sheet,
// but the controller is kept by reference and must outlive it.
QCoro::Task<void> showSessionSheet(QWidget* anchor, AppController& controller,
                                   ParkingSession session) {
    auto* content = new SessionSheet(controller, std::move(session));
    auto sheet = showBottomSheet(anchor, content);
    const QVariant closed = co_await std::move(sheet);
    Q_UNUSED(closed);
}

}  // namespace tambelio
