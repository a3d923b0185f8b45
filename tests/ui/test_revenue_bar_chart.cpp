/*
 * Checks the revenue bar chart first through its static helpers (scale, short labels, bar width)
 * and then as a live widget fed with made-up daily totals. days() turns a list of totals into
 * points on consecutive days, and chartOf() wraps those points in a chart of fixed size with one
 * highlighted day. The live tests read geometry back from the chart, send it mouse events and
 * sample pixels from a grabbed image. The growth test needs real animations, so it turns instant
 * mode off first and on again before its last check.
 */
#include <QtTest>
#include <memory>

#include "support/app_look.h"
#include "support/test_database.h"
#include "ui/animation.h"
#include "ui/revenue_bar_chart.h"

using namespace tambelio;
using testing::at;

namespace {

// Index i falls on March 1 + i, so index 2 is the 3rd. A total of 0 gets 0 entries and any other
// total gets 2, which is what the tooltip test reads back.
std::vector<RevenuePoint> days(const std::vector<Money>& totals) {
    std::vector<RevenuePoint> out;
    LocalDateTime day = at("2025-03-01T00:00:00.000");
    for (Money total : totals) {
        out.push_back({day, total == 0 ? 0 : 2, total});
        day = day.addDays(1);
    }
    return out;
}

// The label is the day of the month and the 3rd is highlighted, so with points from days() the lit
// bar is index 2. The size is set here because some tests read bar rectangles from a chart they
// never show.
std::unique_ptr<RevenueBarChart> chartOf(std::vector<RevenuePoint> points) {
    auto chart = std::make_unique<RevenueBarChart>(
        std::move(points), [](const RevenuePoint& p) { return QString::number(p.date.day()); },
        [](const RevenuePoint& p) { return p.date.day() == 3; });
    chart->resize(480, 220);
    return chart;
}

}  // namespace

// Qt Test runs a slot ending in _data before the slot of the same name, then calls that slot once
// per row. QFETCH looks columns up by name, so the names and types must agree within a pair.
class TestRevenueBarChart : public QObject {
    Q_OBJECT

private slots:
    // A failure here makes Qt Test skip the test slots, so none of them runs without the app's
    // look.
    void initTestCase() { QVERIFY(testing::applyAppLook()); }

    // The step is the smallest one in use that covers max in four steps, and the top is the first
    // multiple of it strictly above max. So 400 keeps step 100 and gets top 500, while 401 needs
    // step 250 and also gets top 500.
    void stepAndTop_data() {
        QTest::addColumn<qint64>("max");
        QTest::addColumn<qint64>("step");
        QTest::addColumn<qint64>("top");
        // With nothing to show the scale still has four steps; the rule of the other rows would
        // give a top of 100.
        QTest::newRow("nothing") << qint64(0) << qint64(100) << qint64(400);
        QTest::newRow("1") << qint64(1) << qint64(100) << qint64(100);
        QTest::newRow("400") << qint64(400) << qint64(100) << qint64(500);
        QTest::newRow("401") << qint64(401) << qint64(250) << qint64(500);
        QTest::newRow("1 000") << qint64(1000) << qint64(250) << qint64(1250);
        QTest::newRow("1 001") << qint64(1001) << qint64(500) << qint64(1500);
        QTest::newRow("9 999") << qint64(9999) << qint64(2500) << qint64(10000);
        QTest::newRow("4 000 000") << qint64(4000000) << qint64(1000000) << qint64(5000000);
        QTest::newRow("4 000 001") << qint64(4000001) << qint64(1000000) << qint64(5000000);
        // The step grows no further than 1 000 000 here: the scale gets 13 steps instead of wider
        // ones.
        QTest::newRow("12 000 000") << qint64(12000000) << qint64(1000000) << qint64(13000000);
    }
    void stepAndTop() {
        QFETCH(qint64, max);
        QFETCH(qint64, step);
        QFETCH(qint64, top);
        QCOMPARE(RevenueBarChart::scaleFor(max), (RevenueBarChart::Scale{step, top}));
    }

    // Thousands round to a whole k with the half going up: 1 250 gives 1k and 2 500 gives 3k. The
    // unit is picked before rounding, so 999 999 reads 1000k and not 1.0M.
    void shortLabels_data() {
        QTest::addColumn<qint64>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << qint64(0) << QStringLiteral("0");
        QTest::newRow("950") << qint64(950) << QStringLiteral("950");
        QTest::newRow("999") << qint64(999) << QStringLiteral("999");
        QTest::newRow("1 000") << qint64(1000) << QStringLiteral("1k");
        QTest::newRow("1 250") << qint64(1250) << QStringLiteral("1k");
        QTest::newRow("2 500") << qint64(2500) << QStringLiteral("3k");
        QTest::newRow("999 999") << qint64(999999) << QStringLiteral("1000k");
        QTest::newRow("1 000 000") << qint64(1000000) << QStringLiteral("1.0M");
        QTest::newRow("2 500 000") << qint64(2500000) << QStringLiteral("2.5M");
    }
    void shortLabels() {
        QFETCH(qint64, value);
        QFETCH(QString, text);
        QCOMPARE(RevenueBarChart::shortLabel(value), text);
    }

    void barWidthFollowsTheCount_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("width");
        QTest::newRow("12 months") << 12 << 14;
        QTest::newRow("14 days") << 14 << 14;
        QTest::newRow("20") << 20 << 14;
        // The width halves between 20 and 21 bars, so both sides of that limit have a row.
        QTest::newRow("21") << 21 << 7;
        QTest::newRow("31 days") << 31 << 7;
    }
    void barWidthFollowsTheCount() {
        QFETCH(int, count);
        QFETCH(int, width);
        QCOMPARE(RevenueBarChart::barWidth(static_cast<std::size_t>(count)), width);
        // The laid-out bar is measured as well, so the static rule and the real geometry must
        // agree. The total of 300 only has to be something other than 0.
        auto chart = chartOf(days(std::vector<Money>(static_cast<std::size_t>(count), 300)));
        QCOMPARE(chart->barRect(0).width(), qreal(width));
    }

    // The largest total, 1 000, gives steps of 250 and a top of 1 250, so the tallest bar takes
    // 1000 / 1250 = 80 % of the scale's height.
    void barsStandOnTheScale() {
        auto chart = chartOf(days({0, 500, 1000, 250}));
        QCOMPARE(chart->scale(), (RevenueBarChart::Scale{250, 1250}));
        QCOMPARE(chart->barRect(0).height(), qreal(0));
        const qreal full = chart->barRect(2).height();
        QVERIFY(full > 100);
        QCOMPARE(chart->barRect(1).height(), full / 2);
        // All bars rest on one line, in order from left to right.
        QCOMPARE(chart->barRect(0).bottom(), chart->barRect(2).bottom());
        QVERIFY(chart->barRect(0).center().x() < chart->barRect(1).center().x());
        QCOMPARE(chart->label(2), QStringLiteral("3"));
        QVERIFY(chart->highlighted(2));
        QVERIFY(!chart->highlighted(1));
    }

    void growsWhenFirstShown() {
        // Must come before the chart is shown, or it would be at full growth at once.
        anim::setInstant(false);
        auto chart = chartOf(days({100, 200}));
        QCOMPARE(chart->growth(), qreal(0));
        chart->show();
        QVERIFY(QTest::qWaitForWindowExposed(chart.get()));
        QCOMPARE(chart->growthAnimation()->duration(), RevenueBarChart::kGrowMs);
        QCOMPARE(chart->growthAnimation()->easingCurve().type(), QEasingCurve::OutCubic);
        // Read right after the window is exposed, while the animation is still under way.
        QVERIFY(chart->growth() < 1);
        QTRY_COMPARE_WITH_TIMEOUT(chart->growth(), qreal(1), 2000);
        // Shown again it does not grow again.
        chart->hide();
        chart->show();
        // Compared without waiting, since a second growth would start again below 1.
        QCOMPARE(chart->growth(), qreal(1));
        anim::setInstant(true);

        auto instant = chartOf(days({100}));
        instant->show();
        QCOMPARE(instant->growth(), qreal(1));
    }

    void tooltipOnHoverAndPress() {
        auto chart = chartOf(days({0, 1500, 250}));
        chart->show();
        QVERIFY(QTest::qWaitForWindowExposed(chart.get()));
        QVERIFY(!chart->pointed());
        const QPoint second = chart->barRect(1).center().toPoint();
        QTest::mouseMove(chart.get(), second);
        // The hover is waited for, as it may arrive through the event loop; the press further down
        // is delivered directly and compared at once.
        QTRY_COMPARE(chart->pointed(), std::optional<int>(1));
        QCOMPARE(chart->tooltipLines(1),
                 (QStringList{QStringLiteral("2"), QStringLiteral("1\u202F500 F"),
                              QStringLiteral("2 entrées")}));
        // Always the plural, also for no stay.
        QCOMPARE(chart->tooltipLines(0).last(), QStringLiteral("0 entrée"));
        // The tooltip stays inside the chart.
        const QRectF box = chart->tooltipRect(1);
        QVERIFY(QRectF(chart->rect()).contains(box));

        // A press (a finger, or the mouse) points at the bar under it, even a bar of 0.
        const QPoint first(static_cast<int>(chart->barRect(0).center().x()),
                           static_cast<int>(chart->barRect(0).bottom()) - 2);
        QTest::mousePress(chart.get(), Qt::LeftButton, {}, first);
        QCOMPARE(chart->pointed(), std::optional<int>(0));
        QTest::mouseRelease(chart.get(), Qt::LeftButton, {}, first);

        // Painted: the tooltip's dark box over the chart.
        const QImage image = chart->grab().toImage();
        // The box is only painted if bar 0 is still pointed at after the release. The offset takes
        // the sample off the box's edge.
        const QPointF inside = chart->tooltipRect(0).topLeft() + QPointF(8, 4);
        QCOMPARE(image.pixelColor(inside.toPoint()), QColor(0x08, 0x23, 0x38));

        // Sent by hand, so the result does not hang on where the real cursor is.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(chart.get(), &leave);
        QVERIFY(!chart->pointed());
    }

    void paintsGradientsAndGrid() {
        auto chart = chartOf(days({1000, 0, 1000}));
        chart->show();
        QVERIFY(QTest::qWaitForWindowExposed(chart.get()));
        const QImage image = chart->grab().toImage();
        // Near the foot of a plain bar: close to navy; of the highlighted one: close to #E59A00.
        const QRectF plain = chart->barRect(0);
        const QRectF lit = chart->barRect(2);
        const QColor foot =
            image.pixelColor(QPoint(int(plain.center().x()), int(plain.bottom()) - 2));
        QVERIFY2(foot.blue() > foot.red(), qPrintable(foot.name()));
        const QColor litFoot =
            image.pixelColor(QPoint(int(lit.center().x()), int(lit.bottom()) - 2));
        QVERIFY2(litFoot.red() > 200 && litFoot.blue() < 60, qPrintable(litFoot.name()));
        // A grid line crosses the empty slot at the top of the scale.
        const int x = int(chart->barRect(1).center().x());
        bool grid = false;
        for (int y = 0; y < 40; ++y) {
            // Bar 1 has no height, so nothing covers the line in this slot. The colour must match
            // exactly; a line blended with its background would not count.
            grid = grid || image.pixelColor(x, y) == QColor(0xE3, 0xE7, 0xEE);
        }
        QVERIFY(grid);
    }
};

// The test class is declared in a .cpp, so the moc output has to be included below it for its
// meta-object to be linked in.
QTEST_MAIN(TestRevenueBarChart)
#include "test_revenue_bar_chart.moc"
