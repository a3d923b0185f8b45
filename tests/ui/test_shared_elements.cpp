/*
 * Tests the small widgets that screens share (counts, figure tiles, session rows, pills, dots,
 * empty states) and the painted session list that stands in for row widgets. Most tests build a
 * widget, often from a stay made by stay(), then look up its parts by object name or sample its
 * rendered pixels. initTestCase registers the fonts and makes animations instant, so values can be
 * read without waiting. Tests about motion hold a RealAnimations object, which brings instant mode
 * back when they end. The painted row is held to the row widget pixel by pixel, so a change to the
 * look of one has to be made in the other.
 */
#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>
#include <limits>

#include "ui/animated_count.h"
#include "ui/animation.h"
#include "ui/elided_label.h"
#include "ui/empty_state.h"
#include "ui/icons.h"
#include "ui/kpi_tile.h"
#include "ui/plate_badge.h"
#include "ui/pressable_scale.h"
#include "ui/printer_status_dot.h"
#include "ui/section_label.h"
#include "ui/session_list_model.h"
#include "ui/session_list_view.h"
#include "ui/session_row_delegate.h"
#include "ui/session_tile.h"
#include "ui/status_pill.h"
#include "ui/tambelio_theme.h"

// Declared before the first table that uses it: a Release build needs it there.
Q_DECLARE_METATYPE(std::optional<QColor>)

using namespace tambelio;

namespace {

// Narrow no-break space, which separates groups of thousands in amounts: 48500 reads 48, this
// character, then 500.
const QChar kNnbsp(0x202F);

// Animations run for real inside the scope, instant again after it.
struct RealAnimations {
    // A failed QVERIFY or QCOMPARE returns from the test at once; the destructor still runs then,
    // so the next test starts with instant animations again.
    RealAnimations() { anim::setInstant(false); }
    ~RealAnimations() { anim::setInstant(true); }
};

// The expected times and durations below are worked out from this entry at 08:05, so moving it
// changes many texts.
const LocalDateTime kEntry = LocalDateTime::fromParts(2025, 3, 14, 8, 5);

// An empty `exit` means the vehicle is still inside. The price is 200 and no helmets are set;
// tests that need other amounts change the returned copy.
ParkingSession stay(VehicleType type, const QString& plate, std::optional<LocalDateTime> exit) {
    ParkingSession s;
    s.vehicleType = type;
    s.licensePlate = plate;
    s.ticketNumber = QStringLiteral("PG-000042");
    s.enteredAt = kEntry;
    s.exitedAt = exit;
    s.price = 200;
    return s;
}

// Renders only what the widget itself draws and its children, leaving out the window background,
// so `background` shows through wherever nothing is painted. The widget needs a size but need not
// be shown.
QColor pixelOn(QWidget& widget, QPoint at, QColor background = Qt::white) {
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(background);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image.pixelColor(at);
}

// Compares channel by channel and ignores alpha; the tolerance applies to red, green and blue
// separately, not to their sum.
bool near(const QColor& a, const QColor& b, int tolerance = 3) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// `color` at 12 % over white.
QColor faintOnWhite(const QColor& color) {
    // A channel of 0 becomes 255 - 30.6, rounded to 224, and a channel of 255 stays 255.
    auto mix = [](int c) { return qRound(255 + (c - 255) * 0.12); };
    return QColor(mix(color.red()), mix(color.green()), mix(color.blue()));
}

}  // namespace

// Tests count on animations being instant when they start: initTestCase sets that, and those that
// change it do so through RealAnimations.
class TestSharedElements : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // Text widths decide size hints and where texts are cut, so the fonts have to be there
        // before any widget is built.
        QVERIFY(registerParkFonts());
        anim::setInstant(true);
    }

    void countShowsGroupedOrPlainWithSuffix_data() {
        QTest::addColumn<qint64>("value");
        QTest::addColumn<bool>("grouped");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("text");
        // The suffix brings its own leading space. The outer QString keeps the cell's type equal
        // to the column's, which Qt Test checks, even where joining strings yields another type.
        QTest::newRow("money") << qint64(125000) << true << QStringLiteral(" FCFA")
                               << QString("125" + QString(kNnbsp) + "000 FCFA");
        QTest::newRow("plain") << qint64(125000) << false << QString() << QStringLiteral("125000");
        QTest::newRow("plain with suffix")
            << qint64(-2500) << false << QStringLiteral(" F") << QStringLiteral("-2500 F");
    }

    void countShowsGroupedOrPlainWithSuffix() {
        QFETCH(qint64, value);
        QFETCH(bool, grouped);
        QFETCH(QString, suffix);
        QFETCH(QString, text);
        AnimatedCount count;
        count.setGrouped(grouped);
        count.setSuffix(suffix);
        // The count is never shown; with instant animations the text is final as soon as the value
        // is set.
        count.setValue(value);
        QCOMPARE(count.text(), text);
    }

    void figureTileCountsFromItsPreviousValue() {
        KpiTile tile(QStringLiteral("Véhicules"), 12, icons::kTwoWheeler);
        tile.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tile));
        QCOMPARE(tile.count()->text(), QStringLiteral("12"));

        // Comes only after the tile stands at 12, so the first value is set instantly and just the
        // change to 15 is animated.
        RealAnimations real;
        tile.setValue(15);
        QList<qint64> seen;
        QElapsedTimer clock;
        clock.start();
        // Samples the text every 15 ms until it reads 15 or 3 seconds are over. The tile shows
        // plain digits, so the text converts straight back to a number.
        while (tile.count()->text() != QStringLiteral("15") && clock.elapsed() < 3000) {
            seen << tile.count()->text().toLongLong();
            QTest::qWait(15);
        }
        QCOMPARE(tile.count()->text(), QStringLiteral("15"));
        QVERIFY2(!seen.isEmpty() && seen.first() >= 12, "starts from 12, not from 0");
        // Sorted samples mean the count never ran backwards on its way up.
        QVERIFY(std::is_sorted(seen.begin(), seen.end()));
        // At least one sample has to be 13 or 14; a jump from 12 to 15 would leave none.
        QVERIFY2(std::any_of(seen.begin(), seen.end(), [](qint64 n) { return n > 12 && n < 15; }),
                 "passes through the numbers in between");
        QCOMPARE(tile.value(), 15);
    }

    void countNotShownYetWaitsToCount() {
        RealAnimations real;
        AnimatedCount count;
        count.setValue(400);
        QTest::qWait(50);
        // Setting the value does not start the count while the widget is hidden: it still reads 0
        // after 50 ms, and show() sets it going.
        QCOMPARE(count.text(), QStringLiteral("0"));
        count.show();
        QTRY_COMPARE_WITH_TIMEOUT(count.text(), QStringLiteral("400"), 3000);
    }

    void figureTileWritesMoneyOrPlainDigits_data() {
        QTest::addColumn<bool>("money");
        QTest::addColumn<QString>("text");
        QTest::newRow("money") << true << QString("48" + QString(kNnbsp) + "500 F");
        QTest::newRow("count") << false << QStringLiteral("48500");
    }

    void figureTileWritesMoneyOrPlainDigits() {
        QFETCH(bool, money);
        QFETCH(QString, text);
        KpiTile tile(QStringLiteral("Recettes"), 48500, icons::kReceipt, money);
        QCOMPARE(tile.count()->text(), text);
    }

    // Without a given colour the background decides: amber on dark, navy on light. A given colour
    // wins, here red on a dark tile.
    void figureTileIconColourDependsOnTheBackground_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<std::optional<QColor>>("given");
        QTest::addColumn<QColor>("color");
        QTest::newRow("dark") << true << std::optional<QColor>() << QColor::fromRgb(colors::kAmber);
        QTest::newRow("light") << false << std::optional<QColor>()
                               << QColor::fromRgb(colors::kBrandNavy);
        QTest::newRow("given") << true << std::optional<QColor>(QColor(Qt::red)) << QColor(Qt::red);
    }

    void figureTileIconColourDependsOnTheBackground() {
        QFETCH(bool, dark);
        QFETCH(std::optional<QColor>, given);
        QFETCH(QColor, color);
        KpiTile tile(QStringLiteral("Recettes"), 1, icons::kReceipt, true, dark, given);
        auto* icon = tile.findChild<QLabel*>(QStringLiteral("kpi-icon"));
        QVERIFY(icon);
        QCOMPARE(icon->palette().color(QPalette::WindowText), color);
    }

    void sessionRowDescribesTheStay_data() {
        QTest::addColumn<VehicleType>("type");
        QTest::addColumn<QString>("plate");
        QTest::addColumn<bool>("exited");
        QTest::addColumn<bool>("showDate");
        QTest::addColumn<QString>("title");  // the plate badge's text, else the type label
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("status");
        QTest::newRow("open, no plate")
            << VehicleType::moto << QString() << false << false << QStringLiteral("Moto")
            << QStringLiteral("Entrée 08:05 · 2 h 25") << QStringLiteral("Présent");
        // A plate of spaces counts as no plate, so the row falls back to the vehicle type.
        QTest::newRow("plate of spaces")
            << VehicleType::velo << QStringLiteral("   ") << false << false
            << QStringLiteral("Vélo") << QStringLiteral("Entrée 08:05 · 2 h 25")
            << QStringLiteral("Présent");
        QTest::newRow("closed with plate")
            << VehicleType::voiture << QStringLiteral("AB 1234 CD") << true << false
            << QStringLiteral("AB 1234 CD") << QStringLiteral("Entrée 08:05 → 09:50 · 1 h 45")
            << QStringLiteral("Sorti");
        QTest::newRow("with date")
            << VehicleType::tricycle << QStringLiteral("KA-77") << true << true
            << QStringLiteral("KA-77") << QStringLiteral("14/03/2025 08:05 → 09:50 · 1 h 45")
            << QStringLiteral("Sorti");
    }

    void sessionRowDescribesTheStay() {
        QFETCH(VehicleType, type);
        QFETCH(QString, plate);
        QFETCH(bool, exited);
        QFETCH(bool, showDate);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        QFETCH(QString, status);
        // 08:05 plus 105 minutes is 09:50, hence 1 h 45 for a closed stay. An open one runs until
        // `now`, 145 minutes after entry, hence 2 h 25. The closed rows show that the duration
        // stops at the exit and not at `now`.
        const auto exit = exited ? std::optional(kEntry + std::chrono::minutes(105)) : std::nullopt;
        const LocalDateTime now = kEntry + std::chrono::minutes(145);
        SessionTile tile(stay(type, plate, exit), now, {}, showDate);

        auto* badge = tile.findChild<PlateBadge*>(QStringLiteral("session-plate"));
        auto* typeLabel = tile.findChild<QLabel*>(QStringLiteral("session-title"));
        // Exactly one of the two exists, depending on the trimmed plate. These two checks also
        // make the next line safe to evaluate, as a failure returns before it.
        QCOMPARE(badge != nullptr, !plate.trimmed().isEmpty());
        QCOMPARE(typeLabel != nullptr, plate.trimmed().isEmpty());
        QCOMPARE(badge ? badge->text() : typeLabel->text(), title);
        QCOMPARE(tile.findChild<QLabel*>(QStringLiteral("session-ticket"))->text(),
                 QStringLiteral("PG-000042"));
        QCOMPARE(tile.findChild<QLabel*>(QStringLiteral("session-subtitle"))->text(), subtitle);
        auto* pill = tile.findChild<StatusPill*>(QStringLiteral("session-status"));
        QVERIFY(pill);
        QCOMPARE(pill->text(), status);
        QCOMPARE(pill->color(),
                 QColor::fromRgb(textPair(exited ? "pill, gone" : "pill, present").foreground));
    }

    // The painted row of the long lists draws what the row widget draws, where it draws it.
    void paintedRowLooksLikeTheRowWidget_data() {
        // Takes over the columns and rows of the widget test, so a case added there is compared
        // here too. The extra row has to fill the same columns; title and status stay empty
        // because this test does not fetch them.
        sessionRowDescribesTheStay_data();
        QTest::newRow("plate cut short")
            << VehicleType::voiture << QStringLiteral("AB 1234 CD ").repeated(6) << true << true
            << QString() << QStringLiteral("14/03/2025 08:05 → 09:50 · 1 h 45") << QString();
    }
    void paintedRowLooksLikeTheRowWidget() {
        QFETCH(VehicleType, type);
        QFETCH(QString, plate);
        QFETCH(bool, exited);
        QFETCH(bool, showDate);
        QFETCH(QString, subtitle);
        const auto exit = exited ? std::optional(kEntry + std::chrono::minutes(105)) : std::nullopt;
        const LocalDateTime now = kEntry + std::chrono::minutes(145);
        ParkingSession s = stay(type, plate, exit);
        // The amount adds the helmets to the price: 200 + 2 × 650 = 1500.
        s.helmetCount = 2;
        s.helmetPrice = 650;
        constexpr int kWidth = 470;

        SessionTile tile(s, now, {}, showDate);
        // The frame is left off because the delegate's rectangle for the tile lies inside the
        // card's border, and the two pictures must cover the same area.
        tile.setFramed(false);
        tile.setFixedWidth(kWidth);
        // The width is fixed first, so that the height is worked out for that width.
        tile.adjustSize();
        QImage drawn(tile.size(), QImage::Format_ARGB32);
        drawn.fill(Qt::white);
        tile.render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);

        SessionListModel model;
        model.setSessions({s}, now);
        // A threshold of zero makes this stay show its date; no threshold leaves the date out,
        // like showDate on the widget.
        model.setDatedAfter(showDate ? std::optional(Duration(0)) : std::nullopt);
        const QModelIndex index = model.index(0);
        QCOMPARE(index.data(SessionListModel::SubtitleRole).toString(), subtitle);
        QCOMPARE(index.data(SessionListModel::AmountRole).toString(),
                 QString("1" + QString(kNnbsp) + "500 F"));
        SessionRowDelegate delegate;
        QStyleOptionViewItem option;
        option.font = QApplication::font();
        // The font is set before this call because the hint depends on the option passed in. The
        // width is then replaced, and only the hinted height is kept.
        option.rect = QRect(QPoint(0, 0), delegate.sizeHint(option, index));
        option.rect.setWidth(kWidth + 2);  // the card's border on each side
        const QRect place = delegate.tileRect(option.rect, index, option.font);
        // Must hold before the pixel loop, which reads both images at the same coordinates.
        QCOMPARE(place.size(), tile.size());
        QImage painted(option.rect.size(), QImage::Format_ARGB32);
        painted.fill(Qt::white);
        QPainter painter(&painted);
        delegate.paint(&painter, option, index);
        // Painting has to be finished before the image is copied.
        painter.end();
        const QImage row = painted.copy(place);

        // Text edges may blend a shade apart; nothing may sit a pixel off.
        int differing = 0;
        for (int y = 0; y < row.height(); ++y) {
            for (int x = 0; x < row.width(); ++x) {
                // A mismatch adds 1. The tolerance of 40 per channel absorbs blended text edges,
                // while a shifted shape differs by far more along its outline.
                differing += !near(row.pixelColor(x, y), drawn.pixelColor(x, y), 40);
            }
        }
        QVERIFY2(differing == 0, qPrintable(QStringLiteral("%1 pixels differ").arg(differing)));
    }

    // In a painted list, stays new to it fade in one after another; stays already shown stay
    // still when the list changes around them.
    void paintedListRowsEnterOnlyWhenNew() {
        RealAnimations real;
        // Builds open stays that differ in id and plate only, so the same ids in a later call
        // stand for the same stays.
        auto stays = [](std::initializer_list<std::int64_t> ids) {
            std::vector<ParkingSession> out;
            for (std::int64_t id : ids) {
                ParkingSession s =
                    stay(VehicleType::voiture, QStringLiteral("AB %1").arg(id), std::nullopt);
                s.id = id;
                out.push_back(s);
            }
            return out;
        };
        SessionListModel model;
        SessionListView view;
        view.setModel(&model);
        view.resize(400, 500);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Samples 14 px in from the tile's left edge at mid height, which falls on the avatar's
        // tinted ground.
        const auto avatarColour = [&view](int row) {
            const QRect tile = view.tileRect(view.model()->index(row, 0));
            return view.viewport()->grab().toImage().pixelColor(tile.left() + 14,
                                                                tile.center().y());
        };
        // An avatar that has finished entering shows its vehicle colour at 12 % over white.
        const QColor atRest = faintOnWhite(vehicleColor(VehicleType::voiture));

        model.setSessions(stays({1, 2}), kEntry);
        QVERIFY(view.isEntering());
        // Grabbed before the fade has had time to run, so the colour must still be visibly off its
        // resting value.
        QVERIFY(!near(avatarColour(0), atRest, 3));
        QTRY_VERIFY_WITH_TIMEOUT(!view.isEntering(), 3000);
        QVERIFY(near(avatarColour(0), atRest, 3));
        QVERIFY(near(avatarColour(1), atRest, 3));

        // The same stays in another order, or fewer of them: nothing enters.
        model.setSessions(stays({2, 1}), kEntry);
        QVERIFY(!view.isEntering());
        QVERIFY(near(avatarColour(0), atRest, 3));
        model.setSessions(stays({2}), kEntry);
        QVERIFY(!view.isEntering());
        // A new one enters; the one above it does not move.
        model.setSessions(stays({2, 3}), kEntry);
        QVERIFY(view.isEntering());
        QVERIFY(near(avatarColour(0), atRest, 3));
        // Row 1 holds the new stay 3 and is still fading, while row 0 holds stay 2, which was
        // already shown.
        QVERIFY(!near(avatarColour(1), atRest, 3));
    }

    // Enter on the current row and a tap on a row choose its stay; a tap beside the card does
    // not.
    void paintedListRowsAreChosenByTapOrEnter() {
        SessionListModel model;
        std::vector<ParkingSession> list;
        for (std::int64_t id : {7, 8}) {
            ParkingSession s = stay(VehicleType::moto, {}, std::nullopt);
            s.id = id;
            list.push_back(s);
        }
        model.setSessions(list, kEntry);
        SessionListView view;
        view.setModel(&model);
        // The left margin of 16 leaves a strip inside the row but beside the card, where the later
        // tap at 6 px left of the tile lands.
        view.rowDelegate()->setMargins(QMargins(16, 4, 16, 16));
        view.resize(400, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QSignalSpy chosen(&view, &SessionListView::sessionChosen);
        const QRect second = view.tileRect(model.index(1));
        // Looks for the focus ring's amber 2 px inside the tile's left edge; the match is exact.
        const auto ringed = [&view](const QRect& tile) {
            return view.viewport()->grab().toImage().pixelColor(
                       tile.left() + 2, tile.center().y()) == QColor::fromRgb(colors::kAmber);
        };
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, second.center());
        // A tapped row wears no focus ring; the keyboard brings it back.
        QCOMPARE(view.currentIndex(), model.index(1));
        QVERIFY(!ringed(second));
        // The tap left the last row current, so Down has nowhere to go and Up then moves to row 0.
        QTest::keyClick(&view, Qt::Key_Down);
        QTest::keyClick(&view, Qt::Key_Up);
        QCOMPARE(view.currentIndex(), model.index(0));
        QVERIFY(ringed(view.tileRect(model.index(0))));
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {},
                          QPoint(second.left() - 6, second.center().y()));
        view.setFocus();
        // Puts row 0 back as the current one, so Return acts on it whatever the tap beside the
        // card did.
        view.setCurrentIndex(model.index(0));
        QTest::keyClick(&view, Qt::Key_Return);
        // One for the tap on the card and one for Return; neither the arrow keys nor the tap
        // beside the card may add a third.
        QCOMPARE(chosen.count(), 2);
        QCOMPARE(chosen.at(0).at(0).value<QModelIndex>().row(), 1);
        QCOMPARE(chosen.at(1).at(0).value<QModelIndex>().row(), 0);
    }

    // The helmet price counts per helmet: 1500 + 2 × 250 = 2000.
    void sessionRowAmountCountsTheHelmets() {
        ParkingSession s = stay(VehicleType::moto, QStringLiteral("AA 1"), std::nullopt);
        s.price = 1500;
        s.helmetCount = 2;
        s.helmetPrice = 250;
        SessionTile tile(s, kEntry, {});
        QCOMPARE(tile.findChild<QLabel*>(QStringLiteral("session-amount"))->text(),
                 QString("2" + QString(kNnbsp) + "000 F"));
    }

    void tappingASessionRowCallsBack() {
        int taps = 0;
        SessionTile tile(stay(VehicleType::moto, {}, std::nullopt), kEntry, [&taps] { ++taps; });
        QSignalSpy tapped(&tile, &SessionTile::tapped);
        tile.resize(400, 70);
        tile.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tile));
        QTest::mouseClick(&tile, Qt::LeftButton, {}, QPoint(200, 35));
        // One click has to reach both the callback and the signal, once each.
        QCOMPARE(taps, 1);
        QCOMPARE(tapped.count(), 1);
    }

    void pillSaysWhetherTheVehicleIsInside_data() {
        QTest::addColumn<bool>("inside");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("color");
        QTest::newRow("inside") << true << QStringLiteral("Présent")
                                << QColor::fromRgb(textPair("pill, present").foreground);
        QTest::newRow("exited") << false << QStringLiteral("Sorti")
                                << QColor::fromRgb(textPair("pill, gone").foreground);
    }

    void pillSaysWhetherTheVehicleIsInside() {
        QFETCH(bool, inside);
        QFETCH(QString, text);
        QFETCH(QColor, color);
        // Starts in the opposite state, so the checks only pass if setInside() really changes the
        // text and colour.
        StatusPill pill(!inside);
        pill.setInside(inside);
        // The pill is never shown or laid out, so it needs its size before it can be rendered.
        pill.resize(pill.sizeHint());
        QCOMPARE(pill.text(), text);
        QCOMPARE(pill.color(), color);
        // The pill is the same colour, faint: sampled left of the text.
        const QColor background = pixelOn(pill, QPoint(4, pill.height() / 2));
        QVERIFY2(near(background, faintOnWhite(color)), qPrintable(background.name()));
    }

    void printerDotColourGivesTheState_data() {
        QTest::addColumn<PrinterState>("state");
        QTest::addColumn<QColor>("color");
        // Connected and printing share one green: the dot does not tell them apart.
        QTest::newRow("connected") << PrinterState::connected << QColor(0x16, 0xA3, 0x4A);
        QTest::newRow("printing") << PrinterState::printing << QColor(0x16, 0xA3, 0x4A);
        QTest::newRow("connecting") << PrinterState::connecting << QColor(0xF2, 0xA9, 0x00);
        QTest::newRow("disconnected") << PrinterState::disconnected << QColor(0x6B, 0x72, 0x80);
        QTest::newRow("not configured") << PrinterState::notConfigured << QColor(0xDC, 0x26, 0x26);
    }

    void printerDotColourGivesTheState() {
        QFETCH(PrinterState, state);
        QFETCH(QColor, color);
        QCOMPARE(PrinterStatusDot::colorFor(state), color);
        // Starts in another state: the dot follows setState.
        PrinterStatusDot dot(state == PrinterState::connecting ? PrinterState::connected
                                                               : PrinterState::connecting);
        dot.setState(state);
        const QPoint centre = dot.dotRect().center().toPoint();
        QVERIFY(near(pixelOn(dot, centre), color, 2));
        // Its rim is white, even on a dark header.
        const QPoint rim(qRound(dot.dotRect().left() + 1), centre.y());
        // This pixel sits at the edge of the dot and may blend with the black behind it, hence the
        // wide tolerance of 90 per channel.
        QVERIFY(near(pixelOn(dot, rim, Qt::black), Qt::white, 90));
    }

    // The delay is 40 ms per row up to index 12, so 12 × 40 = 480 is the longest wait; row 99
    // waits no longer than row 12.
    void entranceDelayStaggersTheFirstThirteen_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("delay");
        QTest::newRow("first") << 0 << 0;
        QTest::newRow("second") << 1 << 40;
        QTest::newRow("thirteenth") << 12 << 480;
        QTest::newRow("fourteenth") << 13 << 480;
        QTest::newRow("hundredth") << 99 << 480;
    }

    void entranceDelayStaggersTheFirstThirteen() {
        QFETCH(int, index);
        QFETCH(int, delay);
        QCOMPARE(entranceDelay(index, 40), delay);
    }

    void pressableScaleShrinksAndTapsOnlyWhenReleasedInside_data() {
        QTest::addColumn<QPoint>("release");
        QTest::addColumn<int>("taps");
        QTest::newRow("inside") << QPoint(50, 20) << 1;
        // The widget is 100 px wide, so x = 150 lies beyond its right edge.
        QTest::newRow("outside") << QPoint(150, 20) << 0;
    }

    void pressableScaleShrinksAndTapsOnlyWhenReleasedInside() {
        QFETCH(QPoint, release);
        QFETCH(int, taps);
        int calls = 0;
        PressableScale press(new QLabel(QStringLiteral("Encaisser")), [&calls] { ++calls; });
        press.resize(100, 40);
        press.show();
        QVERIFY(QTest::qWaitForWindowExposed(&press));
        QTest::mousePress(&press, Qt::LeftButton, {}, QPoint(50, 20));
        // The target is what the scale is heading for, so it can be read at once, whatever the
        // animation is doing.
        QCOMPARE(press.targetScale(), 0.96);
        QCOMPARE(calls, 0);
        QTest::mouseRelease(&press, Qt::LeftButton, {}, release);
        // The scale goes back in both cases; only the callback depends on where the release falls.
        QCOMPARE(press.targetScale(), 1.0);
        QCOMPARE(calls, taps);
    }

    // Right-to-left script, emoji joined from several code points, and a run of wide letters with
    // no space to break at.
    void longTextsNeverWidenAColumn_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("arabic")
            << QStringLiteral("موقف السيارات المركزي للمدينة القديمة ").repeated(6);
        QTest::newRow("emoji")
            << QStringLiteral("🚗🏍️🛺🚲👨‍👩‍👧‍👦").repeated(30);
        QTest::newRow("200 letters") << QString(200, u'W');
    }

    void longTextsNeverWidenAColumn() {
        QFETCH(QString, text);
        ParkingSession s = stay(VehicleType::tricycle, text, kEntry + std::chrono::hours(30));
        s.ticketNumber = text;
        // A price of 19 digits, so the amount is long as well as the texts.
        s.price = std::numeric_limits<qint64>::max() / 2;
        QWidget column;
        column.setFixedWidth(560);
        auto* layout = new QVBoxLayout(&column);
        auto* row = new SessionTile(s, kEntry + std::chrono::hours(40), {}, true);
        // The lowest qint64 has no positive counterpart in that type, so it tries the writing of
        // the sign as well as the width.
        auto* tile = new KpiTile(text, std::numeric_limits<qint64>::min(), icons::kReceipt, true);
        auto* section = new SectionLabel(text, new QPushButton(QStringLiteral("Tout voir")));
        auto* empty = new EmptyState(icons::kHistory, QStringLiteral("Aucun passage"), text);
        for (QWidget* w : {static_cast<QWidget*>(row), static_cast<QWidget*>(tile),
                           static_cast<QWidget*>(section)}) {
            layout->addWidget(w);
            // Both hints are checked before anything is shown: a larger one would push the
            // column's layout past 560.
            QVERIFY2(w->sizeHint().width() <= 560, w->metaObject()->className());
            QVERIFY2(w->minimumSizeHint().width() <= 560, w->metaObject()->className());
        }
        layout->addWidget(empty);
        column.show();
        QVERIFY(QTest::qWaitForWindowExposed(&column));
        // Covers the empty state too, which the loop above leaves out, as well as the layout's own
        // margins.
        QVERIFY(column.layout()->minimumSize().width() <= 560);
        for (QWidget* w : column.findChildren<QWidget*>()) {
            const QRect box(w->mapTo(&column, QPoint(0, 0)), w->size());
            // QRect::right() is left + width - 1, so the last pixel allowed is 559. The check runs
            // over all descendants, which catches a child sticking out of a parent that fits.
            QVERIFY2(box.right() < 560,
                     qPrintable(w->objectName() + " " + w->metaObject()->className()));
        }
        // The ticket number may be cut short or squeezed to no width at all; both keep the row
        // inside the column.
        QVERIFY(row->findChild<ElidedLabel*>(QStringLiteral("session-ticket"))->isElided() ||
                row->findChild<ElidedLabel*>(QStringLiteral("session-ticket"))->width() == 0);
        auto* plate = row->findChild<PlateBadge*>(QStringLiteral("session-plate"));
        // The badge shows a cut plate that ends in an ellipsis character.
        QVERIFY(plate->displayedText().endsWith(QChar(0x2026)));
        QVERIFY(tile->label()->isElided());
    }

    void emptyStateShowsTitleAndOptionalMessage() {
        EmptyState both(icons::kHistory, QStringLiteral("Aucun passage"),
                        QStringLiteral("Les entrées du jour apparaîtront ici."));
        QCOMPARE(both.findChild<QLabel*>(QStringLiteral("empty-title"))->text(),
                 QStringLiteral("Aucun passage"));
        QCOMPARE(both.findChild<QLabel*>(QStringLiteral("empty-message"))->text(),
                 QStringLiteral("Les entrées du jour apparaîtront ici."));
        EmptyState titleOnly(icons::kHistory, QStringLiteral("Aucun passage"));
        // Without a message there is no label at all, not even an empty one that would take up
        // room.
        QVERIFY(!titleOnly.findChild<QLabel*>(QStringLiteral("empty-message")));
    }

    void emptyStateIconPopsInWithAnOvershoot() {
        RealAnimations real;
        EmptyState empty(icons::kHistory, QStringLiteral("Aucun passage"));
        QCOMPARE(empty.iconScale(), 0.0);
        empty.show();
        qreal largest = 0;
        QElapsedTimer clock;
        clock.start();
        // Runs for the full second and keeps the largest scale seen, so the overshoot is caught
        // and the icon has settled when it is compared with 1.0 below.
        while (clock.elapsed() < 1000) {
            largest = std::max(largest, empty.iconScale());
            QTest::qWait(10);
        }
        QVERIFY2(largest > 1.01, qPrintable(QString::number(largest)));
        QCOMPARE(empty.iconScale(), 1.0);
    }

    void sectionLabelIsUpperCaseWithItsButtonAtTheEnd() {
        auto* button = new QPushButton(QStringLiteral("Tout voir"));
        SectionLabel section(QStringLiteral("Derniers véhicules"), button);
        section.resize(400, section.sizeHint().height());
        section.show();
        QVERIFY(QTest::qWaitForWindowExposed(&section));
        // The accented letter is raised too: é becomes É.
        QCOMPARE(section.text(), QStringLiteral("DERNIERS VÉHICULES"));
        // right() of a 400 px wide section is 399, so the button ends flush with the edge.
        QCOMPARE(button->geometry().right(), section.width() - 1);
    }
};

// As the class lives in this .cpp, its moc output is included right below; without it the
// meta-object would be missing at link time.
QTEST_MAIN(TestSharedElements)
#include "test_shared_elements.moc"
