/*
 * Edits one parking's name, ticket prices, accepted vehicle types, helmet price and plate rule,
 * and stores them through the controller. The constructor fills the widgets from its own copy of
 * the parking; from then on the widgets hold the edits, except the accepted types, which each
 * toggle writes into m_enabled. Saving first looks for a reason to refuse, then reads everything
 * back into a changed copy, stores it, schedules a sync and closes the page. The page's busy state
 * guards that path against a second run and greys the save button.
 */
#include "app/parking_edit_screen.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/app_controller.h"
#include "core/error_hooks.h"
#include "core/errors.h"
#include "core/sync_port.h"
#include "ui/card_frame.h"
#include "ui/column_scroll.h"
#include "ui/first_capital.h"
#include "ui/icons.h"
#include "ui/message_bar.h"
#include "ui/price_field.h"
#include "ui/section_label.h"
#include "ui/switch_row.h"
#include "ui/tambelio_theme.h"
#include "ui/text_style.h"
#include "ui/title_bar.h"
#include "ui/toggle_switch.h"
#include "ui/vehicle_avatar.h"

namespace tambelio {

namespace {

// "moto", "voiture", "tricycle", "velo": the value's name, as element keys use it.
QString valueName(VehicleType type) {
    return code(type).toLower();
}

// Qt hands the focus of a widget being disabled to the next one in the tab chain, which
// would light up a ring after a tap: the page takes it instead.
void setEnabledKeepingFocus(QWidget* page, QWidget* widget, bool enabled) {
    // The focus has to move before the widget is disabled: afterwards Qt has already passed it on
    // and hasFocus() is false.
    if (!enabled && widget->hasFocus()) {
        page->setFocus(Qt::OtherFocusReason);
    }
    widget->setEnabled(enabled);
}

}  // namespace

// m_enabled is filled from m_parking, not from the parameter, which has been moved from by then.
// Members are initialised in declaration order, so m_parking must stay declared before m_enabled.
ParkingEditScreen::ParkingEditScreen(AppController& controller, Parking parking, QWidget* parent)
    : Page(parent),
      m_controller(controller),
      m_parking(std::move(parking)),
      m_enabled(m_parking.vehicles.begin(), m_parking.vehicles.end()) {
    setObjectName(QStringLiteral("parking-edit"));
    // A QWidget subclass draws a style sheet's background only with this attribute set.
    setAttribute(Qt::WA_StyledBackground, true);
    setProperty("page", true);
    // Click focus keeps the page itself out of the Tab order.
    setFocusPolicy(Qt::ClickFocus);

    auto* bar = new TitleBar(QStringLiteral("Tarifs et options"), this);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 8, 16, 24);
    column->setSpacing(0);
    addTitledSection(column, QStringLiteral("Nom du parking"), buildNameSection());
    column->addSpacing(24);
    addTitledSection(column, QStringLiteral("Prix du ticket (FCFA)"), buildPricesSection());
    column->addSpacing(24);
    addTitledSection(column, QStringLiteral("Options"), buildOptionsSection());
    column->addSpacing(24);
    // Only refusals found before storing appear here; a failed store is told in the message bar.
    // Hidden, the label takes no room in the column.
    m_error = new QLabel(content);
    m_error->setObjectName(QStringLiteral("parking-edit-error"));
    m_error->setProperty("role", QStringLiteral("error"));
    m_error->setWordWrap(true);
    m_error->hide();
    column->addWidget(m_error);
    column->addSpacing(8);
    column->addWidget(buildSaveButton());
    column->addStretch(1);
    QScrollArea* scroll = columnScroll(content, this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(scroll, 1);

    // Connected last, once m_save exists, because showBusy() uses it without a null check.
    connect(this, &Page::busyChanged, this, [this](bool busy) { showBusy(busy); });
}

QWidget* ParkingEditScreen::buildNameSection() {
    m_name = new QLineEdit(m_parking.name);
    m_name->setObjectName(QStringLiteral("parking-name"));
    m_name->setAccessibleName(QStringLiteral("Nom du parking"));
    capitaliseFirstLetter(m_name);
    return m_name;
}

QWidget* ParkingEditScreen::buildPricesSection() {
    QFrame* card = cardFrame();
    card->setObjectName(QStringLiteral("prices-card"));
    auto* rows = new QVBoxLayout(card);
    rows->setContentsMargins(0, 4, 0, 4);
    rows->setSpacing(0);
    bool first = true;
    for (VehicleType type : allVehicleTypes()) {
        // A divider goes before each row except the first, so four types get three dividers and
        // none at the card's edges.
        if (!first) {
            rows->addWidget(divider(card));
        }
        first = false;
        rows->addWidget(priceRow(type));
    }
    return card;
}

// Registers the row's switch and price field under the type. It has to run for every vehicle type,
// accepted or not, because setTypeEnabled(), refusal() and save() look the price up with at(),
// which needs an entry.
QWidget* ParkingEditScreen::priceRow(VehicleType type) {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("price-row-") + valueName(type));
    auto* avatar = new VehicleAvatar(type, 40, row);
    auto* name = new QLabel(label(type), row);
    setTextStyle(name, 15, QFont::DemiBold, QColor::fromRgb(colors::kInk));

    auto* toggle = new ToggleSwitch(row);
    toggle->setObjectName(QStringLiteral("accept-") + valueName(type));
    toggle->setAccessibleName(label(type));
    // Set before the signal is connected, so the initial state does not reach setTypeEnabled()
    // while m_prices still has no entry for this type.
    toggle->setChecked(m_enabled.contains(type));
    m_switches[type] = toggle;

    // A type without a stored price starts from 0. As save() writes the field of every type, the
    // saved parking then has a price for it even if it was never switched on.
    auto* price = new PriceField(m_parking.prices.get(type).value_or(0), row);
    price->setObjectName(QStringLiteral("price-") + valueName(type));
    price->setAccessibleName(QStringLiteral("Prix ") + label(type));
    price->setEnabled(m_enabled.contains(type));
    m_prices[type] = price;

    connect(toggle, &ToggleSwitch::toggled, this,
            guarded([this, type](bool on) { setTypeEnabled(type, on); }));

    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(14, 8, 12, 8);
    layout->setSpacing(12);
    layout->addWidget(avatar, 0, Qt::AlignVCenter);
    layout->addWidget(name, 1);
    layout->addWidget(toggle, 0, Qt::AlignVCenter);
    layout->addWidget(price, 0, Qt::AlignVCenter);
    return row;
}

// Keeps m_enabled in step with the switch; refusal() and save() read this set, not the switches.
void ParkingEditScreen::setTypeEnabled(VehicleType type, bool enabled) {
    if (enabled) {
        m_enabled.insert(type);
    } else {
        m_enabled.erase(type);
    }
    // The price stays in its field, switched off or not.
    setEnabledKeepingFocus(this, m_prices.at(type), enabled);
}

QWidget* ParkingEditScreen::buildOptionsSection() {
    QFrame* card = cardFrame();
    card->setObjectName(QStringLiteral("options-card"));
    auto* rows = new QVBoxLayout(card);
    rows->setContentsMargins(0, 4, 0, 4);
    rows->setSpacing(0);

    auto* helmetRow = new QWidget(card);
    auto* helmetLabel = new QLabel(QStringLiteral("Prix par casque"), helmetRow);
    setTextStyle(helmetLabel, 15, QFont::DemiBold, QColor::fromRgb(colors::kInk));
    m_helmet = new PriceField(m_parking.helmetPrice, helmetRow);
    m_helmet->setObjectName(QStringLiteral("price-helmet"));
    m_helmet->setAccessibleName(QStringLiteral("Prix par casque"));
    auto* helmetLayout = new QHBoxLayout(helmetRow);
    helmetLayout->setContentsMargins(16, 8, 12, 8);
    helmetLayout->setSpacing(12);
    helmetLayout->addWidget(helmetLabel, 1);
    helmetLayout->addWidget(m_helmet, 0, Qt::AlignVCenter);
    rows->addWidget(helmetRow);
    rows->addWidget(divider(card));

    m_plateRequired = new SwitchRow(QStringLiteral("Immatriculation obligatoire"),
                                    QStringLiteral("Sinon, le gardien peut la laisser vide"), card);
    m_plateRequired->setObjectName(QStringLiteral("plate-required"));
    m_plateRequired->toggle()->setObjectName(QStringLiteral("plate-required-switch"));
    // The parking stores the permission to leave the plate empty, the switch shows the opposite:
    // allowEmptyPlate false means switched on. save() negates it again, so both places must change
    // together.
    m_plateRequired->setChecked(!m_parking.allowEmptyPlate);
    rows->addWidget(m_plateRequired);
    return card;
}

QWidget* ParkingEditScreen::buildSaveButton() {
    // Created without a parent; adding it to the column's layout hands it to the content widget.
    m_save = new QPushButton(QStringLiteral("Enregistrer"));
    m_save->setObjectName(QStringLiteral("save-prices"));
    m_save->setCursor(Qt::PointingHandCursor);
    m_save->setIcon(glyphIcon(icons::kSave, Qt::white));
    m_save->setIconSize(QSize(20, 20));
    connect(m_save, &QPushButton::clicked, this, guarded([this] { save(); }));
    return m_save;
}

void ParkingEditScreen::showBusy(bool busy) {
    setEnabledKeepingFocus(this, m_save, !busy);
}

// Returns the first reason not to save, or nullopt when the form can be stored. The checks run in
// the order name, accepted types, prices, and a bad field also gets the focus, so calling this has
// a visible effect.
std::optional<QString> ParkingEditScreen::refusal() {
    // Trimmed as in save(), so a name made only of spaces is refused instead of being stored
    // empty.
    if (m_name->text().trimmed().isEmpty()) {
        m_name->setFocus(Qt::OtherFocusReason);
        return QStringLiteral("Nom obligatoire");
    }
    if (m_enabled.empty()) {
        return QStringLiteral("Acceptez au moins un type de véhicule.");
    }
    // An emptied field would be stored as 0 F: the type would become free by accident.
    QStringList blank;
    for (VehicleType type : allVehicleTypes()) {
        // Only accepted types need a price; an emptied field of a switched-off type passes. With
        // two accepted types blank, the first in the fixed order gets the focus and the message
        // names both.
        if (m_enabled.contains(type) && m_prices.at(type)->isBlank()) {
            if (blank.isEmpty()) {
                m_prices.at(type)->setFocus(Qt::OtherFocusReason);
            }
            blank << label(type);
        }
    }
    if (!blank.isEmpty()) {
        // The no-break space keeps the colon on the same line as the word before it.
        return QStringLiteral("Prix manquant\u00A0: %1. Tapez 0 pour une entrée gratuite.")
            .arg(blank.join(QStringLiteral(", ")));
    }
    return std::nullopt;
}

void ParkingEditScreen::save() {
    if (isBusy()) {
        return;
    }
    const std::optional<QString> refused = refusal();
    // Written on each attempt, so a refusal from the previous one disappears as soon as the form
    // passes.
    m_error->setText(refused.value_or(QString()));
    m_error->setVisible(refused.has_value());
    if (refused) {
        return;
    }
    const QString name = m_name->text().trimmed();
    setBusy(true);
    PriceMap prices;
    std::vector<VehicleType> accepted;
    // Every type keeps its price, switched on or not; the accepted ones in the fixed order.
    for (VehicleType type : allVehicleTypes()) {
        prices.set(type, m_prices.at(type)->value());
        if (m_enabled.contains(type)) {
            accepted.push_back(type);
        }
    }
    // The changes go into a copy and m_parking stays as it was loaded, so a retry after a failed
    // store starts from the same base with the fields as they stand.
    const Parking changed = m_parking.copyWith(name, prices, m_helmet->value(),
                                               !m_plateRequired->isChecked(), std::move(accepted));
    try {
        m_controller.saveParking(changed);
    } catch (const std::exception& error) {
        // Nothing was stored (one statement): the owner corrects or retries.
        showMessage(this, errorText(error), MessageKind::failure);
        setBusy(false);
        return;
    }
    // The next push publishes them: waiting for it here would hold the page for minutes with a
    // large fleet. A failed push is in the sync state; the prices stay stored either way.
    m_controller.sync().schedule();
    showMessage(this, QStringLiteral("Tarifs enregistrés"));
    // Busy while the page slides out: a second click stores nothing twice.
    finish();
    // A page that is not pushed has no slide-out to cover. Left busy, it would keep its button
    // disabled and save() would return at its first check.
    if (!isPushed()) {
        setBusy(false);
    }
}

}  // namespace tambelio
