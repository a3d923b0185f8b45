/*
 * Shows the printer page and keeps it in step with the printer service and with the page's own
 * state. The constructor builds the widgets, then refresh() recomputes their content from the
 * service (device, state, fault, paper) and from the page's flags, error and device list. The
 * coroutines scan(), select() and test() share one pattern: set a flag, refresh, wait for the
 * service, then clear the flag and refresh again. The page may be destroyed during the wait, so
 * they touch members afterwards only through a QPointer check. A successful scan replaces the
 * device rows; refresh() only updates the marks and the enabled state of those already there.
 */
#include "tickets/printer_settings_screen.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>

#include "core/error_hooks.h"
#include "core/errors.h"
#include "tickets/bluetooth_printer.h"
#include "ui/animation.h"
#include "ui/busy_button.h"
#include "ui/card_frame.h"
#include "ui/column_scroll.h"
#include "ui/elided_label.h"
#include "ui/icons.h"
#include "ui/message_bar.h"
#include "ui/printer_status_dot.h"
#include "ui/section_label.h"
#include "ui/segmented_choice.h"
#include "ui/spinner.h"
#include "ui/tambelio_theme.h"
#include "ui/tappable_frame.h"
#include "ui/text_style.h"
#include "ui/title_bar.h"

namespace tambelio {

namespace {

constexpr QRgb kInk = colors::kInk;

const QString kEmptyHint = QStringLiteral(
    "Aucune imprimante. Installez l'imprimante thermique dans Windows (pilote POS-58 / POS-80 "
    "ou «\u00A0Generic / Text Only\u00A0»), ou appairez-la en Bluetooth dans Windows\u00A0: elle "
    "apparaît "
    "alors comme port COM. Puis actualisez.");

QString stateSubtitle(PrinterState state) {
    switch (state) {
        case PrinterState::notConfigured:
            return QStringLiteral("Non configurée");
        case PrinterState::disconnected:
            return QStringLiteral("Déconnectée — reconnexion à la prochaine impression");
        case PrinterState::connecting:
            return QStringLiteral("Connexion…");
        case PrinterState::connected:
            return QStringLiteral("Connectée");
        case PrinterState::printing:
            return QStringLiteral("Impression…");
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // that checks enum switches can point out a state added later.
    return {};
}

// The fallback text serves the active card, the rows and their accessible names alike, so a device
// without a name still reads as something.
QString displayName(const BtDevice& device) {
    return device.name.isEmpty() ? QStringLiteral("Sans nom") : device.name;
}

// Returns the same label with its own type, so a new ElidedLabel can be styled inside the
// expression that creates it and still be used as an ElidedLabel.
template <typename Label>
Label* styled(Label* label, const char* key, int pixelSize, QFont::Weight weight, QRgb color) {
    label->setObjectName(QLatin1String(key));
    setTextStyle(label, pixelSize, weight, QColor::fromRgb(color));
    return label;
}

// Qt hands the focus of a widget being disabled to the next one in the tab chain, which
// would light up a row's focus ring after a tap: the page takes it instead.
void setEnabledKeepingFocus(QWidget* page, QWidget* widget, bool enabled) {
    // This has to come before setEnabled(): disabling moves the focus at once, and hasFocus()
    // would then already be false.
    if (!enabled && widget->hasFocus()) {
        page->setFocus(Qt::OtherFocusReason);
    }
    widget->setEnabled(enabled);
}

}  // namespace

// One device of the list: printer icon, name over address, and at the right the spinner of a
// running selection or the check of the chosen device. A tap (or Enter, Space) selects it.
class PrinterSettingsScreen::DeviceRow : public TappableFrame {
public:
    enum class Mark { none, spinner, check };

    DeviceRow(const BtDevice& device, std::function<void()> onTap, QWidget* parent)
        : TappableFrame(std::move(onTap), {0.05f, 0.10f, 10, 10}, parent) {
        // The address makes the row findable by name: a device at "com:COM7" gets
        // "device-com:COM7".
        setObjectName(QStringLiteral("device-") + device.address);
        setAccessibleName(displayName(device));

        auto* icon = iconLabel(icons::kPrint, 22, QColor::fromRgb(colors::kBrandNavy));
        icon->setFixedWidth(28);
        auto* name =
            styled(new ElidedLabel(displayName(device)), "device-name", 15, QFont::DemiBold, kInk);
        auto* address = styled(new ElidedLabel(device.address), "device-address", 12, QFont::Normal,
                               colors::kNeutralText);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        texts->addWidget(name);
        texts->addWidget(address);

        m_spinner = new Spinner(QColor::fromRgb(colors::kBrandNavy));
        m_spinner->setObjectName(QStringLiteral("device-spinner"));
        m_spinner->setFixedSize(20, 20);
        m_check = iconLabel(icons::kCheckCircle, 22, QColor::fromRgb(colors::kSuccess));
        m_check->setObjectName(QStringLiteral("device-check"));
        auto* trailing = new QWidget;
        // The holder has a fixed size, so the texts keep their width whether the spinner, the
        // check or neither is visible.
        trailing->setFixedSize(24, 24);
        auto* stack = new QHBoxLayout(trailing);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->addWidget(m_spinner, 0, Qt::AlignCenter);
        stack->addWidget(m_check, 0, Qt::AlignCenter);

        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(10, 9, 10, 9);
        row->setSpacing(12);
        row->addWidget(icon);
        row->addLayout(texts, 1);
        row->addWidget(trailing);
        // Starts with both marks hidden; refresh() sets the real one once the row is in m_rows.
        setMark(Mark::none);
    }

    // Each widget is compared with the one requested mark, so at most one of them is visible.
    void setMark(Mark mark) {
        m_spinner->setVisible(mark == Mark::spinner);
        m_check->setVisible(mark == Mark::check);
    }

private:
    Spinner* m_spinner;
    QLabel* m_check;
};

PrinterSettingsScreen::PrinterSettingsScreen(BluetoothThermalPrinter& printer, QString parkingName,
                                             QWidget* parent)
    : Page(parent), m_printer(printer), m_parkingName(std::move(parkingName)) {
    setObjectName(QStringLiteral("printer-settings"));

    auto* bar = new TitleBar(QStringLiteral("Imprimante"), this);
    m_refresh = makeIconButton(icons::kRefresh, QStringLiteral("Actualiser"),
                               QStringLiteral("printer-refresh"), bar);
    bar->addAction(m_refresh);
    // The click does not wait for the scan to finish. Meanwhile m_scanning keeps the button
    // disabled through refresh().
    connect(m_refresh, &QToolButton::clicked, this, guarded([this] { detach(scan()); }));

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 8, 16, 24);
    column->setSpacing(0);
    addTitledSection(column, QStringLiteral("Imprimante active"), buildActiveCard());
    column->addSpacing(24);
    addTitledSection(column, QStringLiteral("Largeur du papier"), buildPaperSelector());
    column->addSpacing(16);
    column->addWidget(buildTestButton());

    // The box brings its own top gap, so that nothing is left when it is hidden.
    m_errorRow = new QWidget;
    auto* errorLayout = new QVBoxLayout(m_errorRow);
    errorLayout->setContentsMargins(0, 12, 0, 0);
    m_errorBox = wrapped(new QLabel);
    m_errorBox->setObjectName(QStringLiteral("printer-error"));
    m_errorBox->setProperty("errorBox", true);
    m_errorBox->setTextInteractionFlags(Qt::TextSelectableByMouse);
    errorLayout->addWidget(m_errorBox);
    column->addWidget(m_errorRow);

    column->addSpacing(24);
    column->addWidget(buildDeviceSection());
    // Takes up the spare height of a tall window, so the sections stay together at the top.
    column->addStretch(1);

    QScrollArea* scroll = columnScroll(content, this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The bar sits outside the scroll area, so its refresh button stays in view while the content
    // scrolls.
    layout->addWidget(bar);
    layout->addWidget(scroll, 1);

    // The connection ends with the screen.
    connect(&m_printer, &BluetoothThermalPrinter::updated, this, guarded([this] { refresh(); }));
    // Has to follow the builders above, because refresh() dereferences the widgets they create
    // without checking them. At this point m_devices holds no value, so neither the empty hint nor
    // the device card shows.
    refresh();
    detach(scan());
    // Opening the printer's settings is when its state matters: asked again now.
    detach(m_printer.checkStatusAfresh());
}

PrinterSettingsScreen::~PrinterSettingsScreen() = default;

// Leaves the name and subtitle blank: refresh() fills them and decides whether the forget button
// is visible. Only the dot gets a state here, since its constructor takes one.
QWidget* PrinterSettingsScreen::buildActiveCard() {
    QFrame* card = cardFrame();
    card->setObjectName(QStringLiteral("printer-active"));

    m_dot = new PrinterStatusDot(m_printer.state(), card);
    m_dot->setObjectName(QStringLiteral("printer-active-dot"));
    m_activeName = styled(new ElidedLabel, "printer-active-name", 16, QFont::Bold, kInk);
    m_activeSubtitle = styled(wrapped(new QLabel), "printer-active-subtitle", 13, QFont::Normal,
                              colors::kNeutralText);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(m_activeName);
    texts->addWidget(m_activeSubtitle);

    m_forget = new QPushButton(QStringLiteral("Oublier"), card);
    m_forget->setObjectName(QStringLiteral("printer-forget"));
    m_forget->setProperty("variant", QStringLiteral("text"));
    m_forget->setCursor(Qt::PointingHandCursor);
    // At once, without confirmation; the paper width stays.
    connect(m_forget, &QPushButton::clicked, this, guarded([this] { detach(m_printer.forget()); }));

    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(16, 14, 8, 14);
    row->setSpacing(14);
    row->addWidget(m_dot, 0, Qt::AlignVCenter);
    row->addLayout(texts, 1);
    row->addWidget(m_forget, 0, Qt::AlignVCenter);
    return card;
}

QWidget* PrinterSettingsScreen::buildPaperSelector() {
    QStringList labels;
    QStringList keys;
    for (const PaperWidthInfo& paper : kPaperWidths) {
        labels << label(paper.value);
        // "paper-58", "paper-80": the stored name without its "mm".
        keys << QStringLiteral("paper-") + name(paper.value).mid(2);
    }
    m_paper = new SegmentedChoice(labels, keys);
    m_paper->setObjectName(QStringLiteral("paper-selector"));
    // The segments were added in the order of kPaperWidths, so the clicked index is a position in
    // that array: index 1 gives mm80. at() throws for an index outside it.
    connect(m_paper, &SegmentedChoice::segmentClicked, this, guarded([this](int index) {
                m_printer.setPaper(kPaperWidths.at(static_cast<std::size_t>(index)).value);
            }));
    return m_paper;
}

QWidget* PrinterSettingsScreen::buildTestButton() {
    // Icon and text are children, so that the icon can give way to a spinner.
    m_test = new QPushButton;
    m_test->setProperty("variant", QStringLiteral("outlined"));
    const QString text = QStringLiteral("Imprimer un ticket de test");
    const BusyButtonParts parts =
        fillBusyButton(m_test, QStringLiteral("printer-test"), text, icons::kReceipt,
                       QColor::fromRgb(colors::kBrandNavy));
    // Both are kept so that refresh() can swap them: the icon shows while m_testing is false, the
    // spinner while it is true.
    m_testIcon = parts.icon;
    m_testSpinner = parts.spinner;
    connect(m_test, &QPushButton::clicked, this, guarded([this] { detach(test()); }));
    return m_test;
}

QWidget* PrinterSettingsScreen::buildDeviceSection() {
    auto* section = new QWidget;
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    m_scanSpinner = new Spinner(QColor::fromRgb(colors::kBrandNavy));
    m_scanSpinner->setObjectName(QStringLiteral("printer-scan-spinner"));
    m_scanSpinner->setFixedSize(16, 16);
    QSizePolicy keep = m_scanSpinner->sizePolicy();
    // A hidden widget normally gives up its place in a layout. Keeping the 16 by 16 pixels stops
    // the heading from shifting when a scan starts or ends.
    keep.setRetainSizeWhenHidden(true);
    m_scanSpinner->setSizePolicy(keep);
    column->addWidget(
        new SectionLabel(QStringLiteral("Imprimantes et ports COM du PC"), m_scanSpinner));

    m_empty = styled(wrapped(new QLabel(kEmptyHint)), "printer-empty", 14, QFont::Normal,
                     colors::kNeutralText);
    m_empty->setContentsMargins(4, 4, 4, 0);
    column->addWidget(m_empty);

    m_deviceCard = cardFrame();
    m_deviceCard->setObjectName(QStringLiteral("printer-devices"));
    // Kept as a member because rebuildDeviceList() empties and refills it after each successful
    // scan.
    m_deviceLayout = new QVBoxLayout(m_deviceCard);
    m_deviceLayout->setContentsMargins(6, 6, 6, 6);
    m_deviceLayout->setSpacing(0);
    column->addWidget(m_deviceCard);
    return section;
}

// Works out the whole page from current state rather than from what changed, so a caller changes
// its member first and then calls this. Repeated calls are harmless. It relies on m_rows and
// m_devices matching index by index.
void PrinterSettingsScreen::refresh() {
    const std::optional<BtDevice>& device = m_printer.device();
    const PrinterState state = m_printer.state();

    // A fault is shown while connected; printing keeps "Impression…".
    const std::optional<PrinterFault> fault =
        state == PrinterState::connected ? m_printer.fault() : std::nullopt;

    m_dot->setState(state);
    m_dot->setFault(fault);
    m_activeName->setText(device ? displayName(*device) : QStringLiteral("Aucune imprimante"));
    QString subtitle = QStringLiteral("Choisissez-en une ci-dessous");
    // Without a device the state is ignored and the invitation to choose one stays. With one, a
    // fault takes precedence: a connected printer that is out of paper shows the fault's label
    // instead of "Connectée".
    if (device) {
        subtitle = fault ? label(*fault) : stateSubtitle(state);
    }
    m_activeSubtitle->setText(subtitle);
    // Red by the theme: a colour set by hand would be undone when the style polishes again.
    if (m_activeSubtitle->property("fault").toBool() != fault.has_value()) {
        // Style rules that depend on a property are applied when the widget is polished, so the
        // new value needs the unpolish and polish below to show. The enclosing test skips that
        // work when nothing changed; on the first call an unset property reads as false, which
        // matches "no fault".
        m_activeSubtitle->setProperty("fault", fault.has_value());
        m_activeSubtitle->style()->unpolish(m_activeSubtitle);
        m_activeSubtitle->style()->polish(m_activeSubtitle);
    }
    m_forget->setVisible(device.has_value());
    // Forgetting in the middle of a selection or a print would leave the service connected
    // without a printer.
    setEnabledKeepingFocus(this, m_forget, !m_selecting && !m_testing);

    // Uses the enumerator's value as the segment index (mm58 is 0, mm80 is 1), so PaperWidth and
    // kPaperWidths must keep the same order.
    m_paper->setChosen(static_cast<int>(m_printer.paper()));

    setEnabledKeepingFocus(this, m_test, device.has_value() && !m_testing);
    m_testIcon->setVisible(!m_testing);
    m_testSpinner->setVisible(m_testing);

    m_errorBox->setText(m_error.value_or(QString()));
    m_errorRow->setVisible(m_error.has_value());

    setEnabledKeepingFocus(this, m_refresh, !m_scanning);
    m_scanSpinner->setVisible(m_scanning);
    // There are three cases: no value until a scan has succeeded (neither widget shows), an empty
    // list (the hint), and a filled list (the card). A failed scan leaves m_devices alone, so an
    // earlier list stays on screen.
    m_empty->setVisible(m_devices && m_devices->empty());
    m_deviceCard->setVisible(m_devices && !m_devices->empty());
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        // Dereferencing m_devices is valid here because rows exist only after rebuildDeviceList()
        // has made one per device, in the same order.
        const QString& address = (*m_devices)[i].address;
        DeviceRow::Mark mark = DeviceRow::Mark::none;
        // An empty m_selecting equals no address. The spinner is tested before the check because
        // the row being selected may already be the service's device, for instance when the user
        // taps the chosen printer again.
        if (m_selecting == address) {
            mark = DeviceRow::Mark::spinner;
        } else if (device && device->address == address) {
            mark = DeviceRow::Mark::check;
        }
        m_rows[i]->setMark(mark);
        setEnabledKeepingFocus(this, m_rows[i], !m_selecting);
    }
}

void PrinterSettingsScreen::rebuildDeviceList() {
    while (QLayoutItem* item = m_deviceLayout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Out of the tree at once, so that a lookup by name finds only the new rows.
            widget->hide();
            widget->setParent(nullptr);
            // Without a parent, nothing else would delete the widget. Deletion waits for the event
            // loop, so a handler of this row that is still running can finish.
            widget->deleteLater();
        }
        // takeAt() hands the item over to the caller, and deleting a layout item does not delete
        // its widget.
        delete item;
    }
    // The pointers refer to rows about to be deleted, so they must not outlive this call.
    m_rows.clear();
    if (!m_devices) {
        return;
    }
    int index = 0;
    for (const BtDevice& device : *m_devices) {
        // A divider goes before each row except the first, so three devices get two dividers.
        if (index > 0) {
            m_deviceLayout->addWidget(divider(m_deviceCard));
        }
        // The device is captured by copy, because the next scan replaces the contents of
        // m_devices.
        auto* row = new DeviceRow(device, guarded([this, device] {
                                      // While a selection runs, no row reacts.
                                      if (!m_selecting) {
                                          detach(select(device));
                                      }
                                  }),
                                  m_deviceCard);
        m_deviceLayout->addWidget(row);
        // A plain pointer: the card owns the row as its parent, so m_rows has to be cleared
        // whenever the rows are removed.
        m_rows.push_back(row);
        entrance(row, index++);
    }
}

// Does not test m_scanning itself; the disabled refresh button is what keeps a second scan from
// starting. An error left by an earlier action is cleared at the start.
QCoro::Task<void> PrinterSettingsScreen::scan() {
    // Becomes null when the page is destroyed, which can happen during the wait below. After it,
    // no member may be used without testing this pointer.
    const QPointer<PrinterSettingsScreen> self(this);
    BluetoothThermalPrinter& printer = m_printer;
    m_scanning = true;
    m_error.reset();
    refresh();
    // Holds an exception that is not a printer error until the flag is cleared. Rethrowing it
    // straight away would leave the spinner running and the refresh button disabled.
    std::exception_ptr unexpected;
    try {
        auto task = printer.pairedDevices();
        std::vector<BtDevice> devices = co_await std::move(task);
        if (self) {
            // No refresh() may come between this assignment and the rebuild: m_rows would still
            // describe the old list, and a shorter new one would be indexed past its end.
            m_devices = std::move(devices);
            rebuildDeviceList();
        }
    } catch (const PrinterException& e) {
        if (self) {
            m_error = e.message();
        }
    } catch (...) {
        unexpected = std::current_exception();
    }
    if (self) {
        m_scanning = false;
        refresh();
    }
    if (unexpected) {
        std::rethrow_exception(unexpected);
    }
}

// Takes the device by value, since the coroutine outlives the call that started it and the list
// the device came from may be replaced meanwhile.
QCoro::Task<void> PrinterSettingsScreen::select(BtDevice device) {
    const QPointer<PrinterSettingsScreen> self(this);
    BluetoothThermalPrinter& printer = m_printer;
    // Copied before the device is moved into the service below. While set, it puts the spinner on
    // the matching row and disables all the rows and the forget button.
    m_selecting = device.address;
    m_error.reset();
    refresh();
    std::exception_ptr unexpected;
    try {
        // The service stores the choice before connecting: it stays even when this fails.
        auto task = printer.select(std::move(device));
        co_await std::move(task);
    } catch (const PrinterException& e) {
        if (self) {
            m_error = e.message();
        }
    } catch (...) {
        unexpected = std::current_exception();
    }
    if (self) {
        // Enables the rows again; from here the check mark follows the service's device, whether
        // or not the connection succeeded.
        m_selecting.reset();
        refresh();
    }
    if (unexpected) {
        std::rethrow_exception(unexpected);
    }
}

QCoro::Task<void> PrinterSettingsScreen::test() {
    // Leaves without touching the page when a test is already running or no printer is chosen, so
    // two test tickets cannot overlap.
    if (m_testing || !m_printer.device()) {
        co_return;
    }
    const QPointer<PrinterSettingsScreen> self(this);
    BluetoothThermalPrinter& printer = m_printer;
    m_testing = true;
    refresh();
    std::exception_ptr unexpected;
    try {
        auto task = printer.printTest(m_parkingName);
        co_await std::move(task);
        if (self) {
            // An earlier error stays: only a refresh or a selection clears it.
            showMessage(this, QStringLiteral("Ticket de test envoyé"), MessageKind::success);
        }
    } catch (const std::exception& e) {
        if (self) {
            // Unlike scan() and select(), which show only a PrinterException, this turns any
            // std::exception into text for the error box. Only something not derived from it
            // reaches the rethrow at the end.
            m_error = errorText(e);
        }
    } catch (...) {
        unexpected = std::current_exception();
    }
    if (self) {
        // Reached after success and failure alike, so the button gets its icon back and can be
        // used again if a device is still chosen.
        m_testing = false;
        refresh();
    }
    if (unexpected) {
        std::rethrow_exception(unexpected);
    }
}

}  // namespace tambelio
