/*
 * Shows the user's parkings as a column of cards and lets the user add one, switch to another or
 * open one in the editor. The controller owns the data: the actions here call it and do not touch
 * the list, which is thrown away and built again whenever the controller signals a change.
 * Creating and editing are coroutines that wait for a dialog or a pushed page, so they keep copies
 * of what they need meanwhile. The private widgets at the top are the painted parts of a card.
 */
#include "app/parkings_screen.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <functional>
#include <memory>

#include "app/parking_edit_screen.h"
#include "core/app_controller.h"
#include "core/error_hooks.h"
#include "core/errors.h"
#include "core/text_format.h"
#include "ui/animation.h"
#include "ui/card_frame.h"
#include "ui/column_scroll.h"
#include "ui/elided_label.h"
#include "ui/first_capital.h"
#include "ui/floating_button.h"
#include "ui/icons.h"
#include "ui/message_bar.h"
#include "ui/overlay.h"
#include "ui/overlay_dialog.h"
#include "ui/page_navigator.h"
#include "ui/tambelio_theme.h"
#include "ui/tappable_frame.h"
#include "ui/text_style.h"
#include "ui/title_bar.h"

namespace tambelio {

namespace {

// Closes the dialog from both its create button and the Enter key, so create() has one value to
// test.
const QString kCreateKey = QStringLiteral("new-parking-ok");

// "Code PG · moto 100 F · voiture 300 F": a missing price reads 0.
QString pricesLine(const Parking& parking) {
    const auto price = [&parking](VehicleType type) {
        return groupThousands(parking.prices.get(type).value_or(0));
    };
    return QStringLiteral("Code ") + parking.code + QStringLiteral(" · moto ") +
           price(VehicleType::moto) + QStringLiteral(" F · voiture ") +
           price(VehicleType::voiture) + QStringLiteral(" F");
}

// The small green "Actif" chip of the active parking.
class ActiveChip : public QWidget {
public:
    explicit ActiveChip(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("parking-active"));
        QFont chip = font();
        chip.setPixelSize(12);
        chip.setWeight(QFont::Bold);
        setFont(chip);
        setAccessibleName(text());
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    static QString text() { return QStringLiteral("Actif"); }

    // Leaves 10 pixels on each side of the text and 4 above and below: text 32 wide and 15 high
    // gives a chip of 52 by 23. The fixed size policy makes the layout keep to this size.
    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(text()) + 20, metrics.height() + 8};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor wash = QColor::fromRgb(colors::kSuccess);
        wash.setAlphaF(0.12f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(wash);
        const QRectF box = rect();
        // A radius of half the height makes the ends full half circles, whatever the font's
        // height.
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        // The fill was drawn with no pen, and text needs one.
        painter.setPen(QColor::fromRgb(colors::kSuccessText));
        painter.drawText(box, Qt::AlignCenter, text());
    }
};

// The parking icon on a rounded square of faint navy.
class ParkingBadge : public QWidget {
public:
    explicit ParkingBadge(QWidget* parent) : QWidget(parent) { setFixedSize(42, 42); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor wash = QColor::fromRgb(colors::kBrandNavy);
        wash.setAlphaF(0.08f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(wash);
        painter.drawRoundedRect(QRectF(rect()), 12, 12);
        painter.setFont(iconFont(24));
        painter.setPen(QColor::fromRgb(colors::kBrandNavy));
        painter.drawText(rect(), Qt::AlignCenter, glyph(icons::kLocalParking));
    }
};

// A parking's card: a tap (or Enter, Space) anywhere but on its button opens the editor.
class ParkingCard : public TappableFrame {
public:
    ParkingCard(std::function<void()> onTap, QWidget* parent)
        : TappableFrame(std::move(onTap), {0.03f, 0.08f, 15, 16}, parent) {
        setProperty("card", true);
    }
};

}  // namespace

ParkingsScreen::ParkingsScreen(AppController& controller, QWidget* parent)
    : Page(parent), m_controller(controller), m_list(new QWidget) {
    setObjectName(QStringLiteral("parkings-screen"));
    setAttribute(Qt::WA_StyledBackground, true);
    setProperty("page", true);

    auto* bar = new TitleBar(QStringLiteral("Mes parkings"), this);
    m_rows = new QVBoxLayout(m_list);
    // Room under the last card for the floating button.
    m_rows->setContentsMargins(16, 8, 16, FloatingButton::kClearance);
    m_rows->setSpacing(10);
    QScrollArea* scroll = columnScroll(m_list, this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(scroll, 1);

    // Left out of the layout, so it takes no room of its own and does not scroll with the cards.
    auto* add = new FloatingButton(icons::kAdd, QStringLiteral("Ajouter"),
                                   QStringLiteral("add-parking"), this);
    connect(add, &QPushButton::clicked, this, guarded([this] { detach(create()); }));

    connect(&m_controller, &AppController::parkingsChanged, this, guarded([this] { rebuild(); }));
    // The signal tells of later changes; the first fill has to be asked for.
    rebuild();
}

// Empties the layout completely, the closing stretch included, then adds one card per parking in
// the controller's order. All cards are new each time, so no pointer to a card may be kept across
// a call.
void ParkingsScreen::rebuild() {
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        if (QWidget* old = item->widget()) {
            // Hidden now, so that the list never shows both; deleted once events are handled
            // (a card's own click may be what got us here).
            old->hide();
            old->deleteLater();
        }
        // takeAt() hands over the layout item, which must be deleted here. That does not delete
        // the widget it held, hence the separate deleteLater().
        delete item;
    }
    const auto& active = m_controller.activeParking();
    const std::vector<Parking>& parkings = m_controller.parkings();
    for (std::size_t i = 0; i < parkings.size(); ++i) {
        // Compared by id. With no active parking, no card gets the chip and each one offers its
        // button.
        const bool isActive = active && active->id == parkings[i].id;
        m_rows->addWidget(card(parkings[i], isActive, static_cast<int>(i)));
    }
    // Takes up the spare height, so that a few cards stay at the top instead of spreading out.
    m_rows->addStretch(1);
}

QWidget* ParkingsScreen::card(const Parking& parking, bool active, int index) {
    // The handler holds its own copy of the parking: the reference points into the controller's
    // list, which may change while the card is still on screen.
    auto* frame =
        new ParkingCard(guarded([this, parking] { detach(openEditor(parking)); }), m_list);
    frame->setObjectName(QStringLiteral("parking-") + parking.id);
    frame->setAccessibleName(parking.name);

    auto* icon = new ParkingBadge(frame);

    auto* name = new ElidedLabel(parking.name, frame);
    // This name is the same on every card; the id in the card's own name is what tells them apart.
    name->setObjectName(QStringLiteral("parking-name"));
    setTextStyle(name, 16, QFont::Bold, QColor::fromRgb(colors::kInk));
    auto* prices = new ElidedLabel(pricesLine(parking), frame);
    prices->setObjectName(QStringLiteral("parking-prices"));
    setTextStyle(prices, 13, QFont::Normal, QColor::fromRgb(colors::kNeutralText));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(name);
    texts->addWidget(prices);

    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(14, 12, 10, 12);
    row->setSpacing(12);
    row->addWidget(icon, 0, Qt::AlignVCenter);
    row->addLayout(texts, 1);
    if (active) {
        row->addWidget(new ActiveChip(frame), 0, Qt::AlignVCenter);
        row->addSpacing(6);
    } else {
        auto* use = new QPushButton(QStringLiteral("Utiliser"), frame);
        use->setObjectName(QStringLiteral("use-parking"));
        use->setProperty("variant", QStringLiteral("text"));
        use->setCursor(Qt::PointingHandCursor);
        // Success needs no step here, as the list is redrawn from the controller's signal. A
        // failure leaves the cards as they are and shows its message.
        connect(use, &QPushButton::clicked, this, guarded([this, parking] {
                    try {
                        m_controller.switchParking(parking);
                    } catch (const std::exception& error) {
                        showMessage(this, errorText(error), MessageKind::failure);
                    }
                }));
        row->addWidget(use, 0, Qt::AlignVCenter);
    }
    entrance(frame, index);
    return frame;
}

// Asks for a name in a dialog and creates the parking once the dialog has closed. The code after
// the wait uses locals alone, because the screen may be gone by then.
QCoro::Task<void> ParkingsScreen::create() {
    auto* field = new QLineEdit;
    field->setObjectName(QStringLiteral("new-parking-name"));
    field->setPlaceholderText(QStringLiteral("Ex. Parking du Marché"));
    capitaliseFirstLetter(field);
    // The dialog deletes the field when it closes; its text is kept here.
    auto typed = std::make_shared<QString>();
    // The lambda and the coroutine share the string, so it outlives the field. With the field as
    // context, the connection ends when the field is deleted.
    connect(field, &QLineEdit::textChanged, field, [typed](const QString& text) { *typed = text; });
    connect(field, &QLineEdit::returnPressed, field, [field] {
        if (Overlay* overlay = Overlay::of(field)) {
            overlay->close(kCreateKey);
        }
    });
    // After the wait, self tells whether there is still a screen to show a message on. The
    // controller is taken as a local reference, so that reaching it does not go through a deleted
    // screen.
    const QPointer<ParkingsScreen> self(this);
    AppController& controller = m_controller;
    // The task is kept rather than awaited at once, so that the field can take the focus while the
    // dialog is open.
    auto task = showDialog(
        this, QStringLiteral("Nouveau parking"), field,
        {{QStringLiteral("Annuler"), QStringLiteral("new-parking-cancel"), QStringLiteral("text")},
         {QStringLiteral("Créer"), kCreateKey, QStringLiteral("amber")}});
    field->setFocus(Qt::OtherFocusReason);
    const QString key = co_await std::move(task);
    const QString name = typed->trimmed();
    // Any other key means no creation. A name of nothing but spaces is trimmed to empty and ends
    // the same way, without a message.
    if (key != kCreateKey || name.isEmpty()) {
        co_return;
    }
    try {
        controller.createParking(name);
    } catch (const std::exception& error) {
        // The parking is created even if the screen has gone; just the failure message needs it.
        if (self) {
            showMessage(self, errorText(error), MessageKind::failure);
        }
    }
}

// Takes the parking by value: a coroutine keeps its parameters in its own frame, whereas a
// reference could dangle once the card is deleted. The page's result is not used, since the editor
// saves through the controller itself.
QCoro::Task<void> ParkingsScreen::openEditor(Parking parking) {
    QCoro::Task<QVariant> shown = pushPage(this, new ParkingEditScreen(m_controller, parking));
    co_await std::move(shown);
}

}  // namespace tambelio
