/*
 * Builds the header's widgets once, then keeps them in step with the controller through four
 * signals. Each signal leads to one show method, which reads the current state from the controller
 * instead of carrying it in the signal, so refresh() can run them all at any time. Whether the
 * parking name acts as a picker depends on two of these sources, so both showParking and showUser
 * finish in showPicker. Taps leave the header as its own signals, except sign-out, which it starts
 * itself. The background is a painted path with rounded lower corners.
 */
#include "app/home_header.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/shift_summary.h"
#include "app/startup_screen.h"
#include "app/sync_indicator.h"
#include "core/app_controller.h"
#include "core/auth.h"
#include "core/error_hooks.h"
#include "tickets/bluetooth_printer.h"
#include "ui/elided_label.h"
#include "ui/icons.h"
#include "ui/kpi_tile.h"
#include "ui/pressable_scale.h"
#include "ui/printer_status_dot.h"
#include "ui/tambelio_theme.h"
#include "ui/text_style.h"
#include "ui/title_bar.h"

namespace tambelio {

namespace {

constexpr qreal kBottomRadius = 28;

}  // namespace

HomeHeader::HomeHeader(AppController& controller, QWidget* parent)
    : QWidget(parent), m_controller(controller) {
    setObjectName(QStringLiteral("home-header"));

    auto* logo = new LogoPop(44, this);
    logo->setObjectName(QStringLiteral("home-logo"));
    logo->play(0);

    // Created without a parent, then handed to the PressableScale below as the face it presses.
    auto* names = new QWidget;
    m_name = new ElidedLabel({}, names);
    m_name->setObjectName(QStringLiteral("home-parking"));
    setTextStyle(m_name, 19, QFont::ExtraBold, Qt::white);
    // As wide as the name when there is room, so that the arrow follows it; cut when not.
    m_name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_arrow = new QLabel(glyph(icons::kArrowDown), names);
    m_arrow->setObjectName(QStringLiteral("home-parking-arrow"));
    m_arrow->setFont(iconFont(22));
    setTextColor(m_arrow, Qt::white);
    m_greeting = new ElidedLabel({}, names);
    m_greeting->setObjectName(QStringLiteral("home-greeting"));
    setTextStyle(m_greeting, 13, QFont::Medium, QColor::fromRgba(colors::kOnDarkSoft));
    auto* nameLine = new QHBoxLayout;
    nameLine->setSpacing(2);
    nameLine->addWidget(m_name, 0);
    nameLine->addWidget(m_arrow);
    nameLine->addStretch(1);
    auto* nameColumn = new QVBoxLayout(names);
    nameColumn->setContentsMargins(0, 0, 0, 0);
    nameColumn->setSpacing(2);
    nameColumn->addLayout(nameLine);
    nameColumn->addWidget(m_greeting);
    // The callback is installed once, but the right to pick changes with the user and the list of
    // parkings, so it is tested again at each tap.
    m_nameBlock = new PressableScale(names, [this] {
        if (canPickParking()) {
            emit parkingPickRequested();
        }
    });
    m_nameBlock->setObjectName(QStringLiteral("home-parking-block"));
    // Ignored makes the layout disregard the block's width hint. With the stretch of 1 below it
    // takes whatever the logo and buttons leave, so a long name is cut instead of widening the
    // header.
    m_nameBlock->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    m_sync = new SyncIndicator(controller.sync(), this);

    // The button gets no glyph and its text is cleared, because the status dot placed on it serves
    // as its face.
    m_printer = makeIconButton(0, QStringLiteral("Imprimante"), QStringLiteral("home-printer"));
    m_printer->setText({});
    m_printer->setProperty("onDark", true);
    m_printerDot = new PrinterStatusDot(controller.printer().state(), m_printer);
    m_printerDot->setObjectName(QStringLiteral("home-printer-dot"));
    m_printerDot->setIconColor(Qt::white);
    m_printerDot->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The dot sits in no layout, so it is centred by hand, once, from the button's size here: a 48
    // pixel button and a 24 pixel dot would give an offset of 12. Code that resizes the button
    // later must move the dot too.
    m_printerDot->move((m_printer->width() - m_printerDot->sizeHint().width()) / 2,
                       (m_printer->height() - m_printerDot->sizeHint().height()) / 2);
    connect(m_printer, &QToolButton::clicked, this, [this] { emit printerRequested(); });

    QToolButton* logout = makeIconButton(icons::kLogout, QStringLiteral("Changer d'utilisateur"),
                                         QStringLiteral("home-logout"));
    logout->setProperty("onDark", true);
    // signOut returns a task and a click handler cannot await it, so the task is passed to detach.
    connect(logout, &QToolButton::clicked, this,
            guarded([this] { detach(signOut(this, m_controller)); }));

    auto* top = new QHBoxLayout;
    top->setSpacing(10);
    top->addWidget(logo);
    top->addWidget(m_nameBlock, 1);
    top->addWidget(m_sync);
    top->addWidget(m_printer);
    top->addWidget(logout);

    m_figures = new QWidget(this);
    m_figures->setObjectName(QStringLiteral("home-figures"));
    m_inside = new KpiTile(QStringLiteral("Présents"), 0, icons::kLocalParking, false, true);
    m_inside->setObjectName(QStringLiteral("kpi-inside"));
    m_entries = new KpiTile(QStringLiteral("Entrées"), 0, icons::kLogin, false, true);
    m_entries->setObjectName(QStringLiteral("kpi-entries"));
    m_revenue = new KpiTile(QStringLiteral("Recette"), 0, icons::kPayments, true, true,
                            QColor::fromRgb(colors::kAmber));
    m_revenue->setObjectName(QStringLiteral("kpi-revenue"));
    auto* figures = new QHBoxLayout(m_figures);
    figures->setContentsMargins(0, 0, 0, 0);
    figures->setSpacing(10);
    // Equal stretch keeps the three tiles sharing the row evenly, however long their numbers grow,
    // down to their minimum widths.
    for (KpiTile* tile : {m_inside, m_entries, m_revenue}) {
        figures->addWidget(tile, 1);
    }

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 12, 20);
    column->setSpacing(16);
    column->addLayout(top);
    column->addWidget(m_figures);

    // The header is the context object of each connection, so Qt drops them when it is destroyed.
    // The first refresh comes last because the show methods use the widgets created above without
    // null checks.
    connect(&controller.printer(), &BluetoothThermalPrinter::updated, this,
            guarded([this] { showPrinter(); }));
    connect(&controller, &AppController::parkingsChanged, this, guarded([this] { showParking(); }));
    connect(&controller, &AppController::userChanged, this, guarded([this] { showUser(); }));
    connect(&controller, &AppController::statsChanged, this, guarded([this] { showFigures(); }));
    refresh();
}

// Both conditions are needed: an administrator with one parking has nothing to choose, and a user
// who is not an administrator cannot switch even with several.
bool HomeHeader::canPickParking() const {
    return m_controller.isAdmin() && m_controller.parkings().size() >= 2;
}

// showPicker runs twice here, through showParking and showUser; it only sets properties from
// current state, so the second run changes nothing.
void HomeHeader::refresh() {
    showParking();
    showUser();
    showPrinter();
    showFigures();
}

void HomeHeader::showPrinter() {
    const BluetoothThermalPrinter& printer = m_controller.printer();
    m_printerDot->setState(printer.state());
    m_printerDot->setFault(printer.fault());
    // The dot lets the mouse through: the button tells the fault, to the eye and to a reader.
    const QString text = printer.fault() ? QStringLiteral("Imprimante · ") + label(*printer.fault())
                                         : QStringLiteral("Imprimante");
    m_printer->setToolTip(text);
    m_printer->setAccessibleName(text);
}

// Without an active parking the name is emptied, so the previous one does not linger.
void HomeHeader::showParking() {
    const auto& parking = m_controller.activeParking();
    m_name->setText(parking ? parking->name : QString());
    showPicker();
}

// Ends in showPicker because a new user can have another role while the parkings stay the same.
void HomeHeader::showUser() {
    const auto& user = m_controller.auth().currentUser();
    m_greeting->setText(QStringLiteral("Bonjour ") + (user ? user->name : QString()) +
                        QStringLiteral(" · ") + (user ? label(user->role) : QString()));
    showPicker();
}

// The picker depends on both the parkings and the user's role.
void HomeHeader::showPicker() {
    // The arrow, the cursor and the focus policy are all set from this one answer, so they cannot
    // disagree.
    const bool can = canPickParking();
    m_arrow->setVisible(can);
    m_nameBlock->setCursor(can ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // Not an action when there is nothing to pick: Tab passes it by.
    m_nameBlock->setFocusPolicy(can ? Qt::StrongFocus : Qt::NoFocus);
}

void HomeHeader::showFigures() {
    const ParkingStats& stats = m_controller.stats();
    m_inside->setValue(stats.inside);
    m_entries->setValue(stats.todayCount);
    m_revenue->setValue(stats.todayTotal);
}

// Only the lower corners are rounded. For a 400 by 300 header the right edge stops at y = 272,
// curves to (372, 300) with the corner as control point, runs to (28, 300) and curves up to (0,
// 272).
void HomeHeader::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    QPainterPath path;
    path.moveTo(box.topLeft());
    path.lineTo(box.topRight());
    path.lineTo(box.right(), box.bottom() - kBottomRadius);
    path.quadTo(box.bottomRight(), QPointF(box.right() - kBottomRadius, box.bottom()));
    path.lineTo(box.left() + kBottomRadius, box.bottom());
    path.quadTo(box.bottomLeft(), QPointF(box.left(), box.bottom() - kBottomRadius));
    path.closeSubpath();
    painter.fillPath(path, brandGradient(box));
}

}  // namespace tambelio
