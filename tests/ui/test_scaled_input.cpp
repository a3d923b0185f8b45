// The kinetic lists on a display scaled to 150 %, driven through the window system as a real
// mouse is (events given to the window, in device pixels, then mapped by Qt), so that device
// and logical pixels differ. The whole process runs at that scale.

#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

#include "support/app_look.h"
#include "ui/column_scroll.h"
#include "ui/pressable_scale.h"
#include "ui/pull_to_refresh.h"

using namespace tambelio;

namespace {

// A tall page in a kinetic, pullable list: a button and a tile near its top, filler below.
struct ListWindow {
    QWidget window;
    QScrollArea* scroll;
    QPushButton* button;
    PressableScale* tile;
    PullToRefresh* pull;

    ListWindow() {
        auto* content = new QWidget;
        auto* layout = new QVBoxLayout(content);
        layout->setContentsMargins(20, 40, 20, 20);
        button = new QPushButton(QStringLiteral("Choisir"));
        button->setObjectName(QStringLiteral("button"));
        button->setFixedHeight(60);
        layout->addWidget(button);
        auto* face = new QWidget;
        face->setFixedHeight(120);
        tile = new PressableScale(face);
        tile->setObjectName(QStringLiteral("tile"));
        layout->addWidget(tile);
        auto* filler = new QWidget;
        filler->setFixedHeight(1500);
        layout->addWidget(filler);
        scroll = columnScroll(content, &window);
        pull = new PullToRefresh(scroll);
        auto* outer = new QVBoxLayout(&window);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->addWidget(scroll);
        window.move(60, 30);
        window.resize(560, 700);
        window.show();
    }

    QWindow* handle() { return window.windowHandle(); }
    // Where `widget`'s centre lies in the window.
    QPoint centreOf(QWidget* widget) { return widget->mapTo(&window, widget->rect().center()); }
    bool atRest() {
        return QScroller::scroller(scroll->viewport())->state() == QScroller::Inactive;
    }
};

// Presses at `from`, moves by `dy` px at a finger's pace, lets go and waits for the list to
// rest, all through the window.
void drag(ListWindow& w, QPoint from, int dy) {
    QPoint pos = from;
    QTest::mousePress(w.handle(), Qt::LeftButton, {}, pos);
    const int step = dy > 0 ? 20 : -20;
    for (int moved = 0; std::abs(moved) < std::abs(dy); moved += step) {
        pos.ry() += step;
        QTest::mouseMove(w.handle(), pos, 16);
        QTest::qWait(16);
    }
    QTest::mouseRelease(w.handle(), Qt::LeftButton, {}, pos, 16);
    QTRY_VERIFY(w.atRest());
}

}  // namespace

class TestScaledInput : public QObject {
    Q_OBJECT

public:
    static void initMain() { qputenv("QT_SCALE_FACTOR", "1.5"); }

private slots:
    void initTestCase() {
        QVERIFY(testing::applyAppLook());
        QCOMPARE(qApp->devicePixelRatio(), 1.5);
    }

    void aTapInTheListClicks_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("scrolled");
        QTest::newRow("button") << "button" << 0;
        QTest::newRow("tile") << "tile" << 0;
        QTest::newRow("button, list scrolled") << "button" << 30;
        QTest::newRow("tile, list scrolled") << "tile" << 30;
    }
    void aTapInTheListClicks() {
        QFETCH(QString, target);
        QFETCH(int, scrolled);
        ListWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        w.scroll->verticalScrollBar()->setValue(scrolled);
        QSignalSpy clicked(w.button, &QPushButton::clicked);
        QSignalSpy tapped(w.tile, &PressableScale::tapped);
        QWidget* widget = target == u"button" ? static_cast<QWidget*>(w.button) : w.tile;
        QTest::mouseClick(w.handle(), Qt::LeftButton, {}, w.centreOf(widget));
        QTRY_COMPARE(clicked.size() + tapped.size(), 1);
        QCOMPARE(target == u"button" ? clicked.size() : tapped.size(), 1);
        QTest::qWait(50);
        QCOMPARE(clicked.size() + tapped.size(), 1);
    }

    // Dragging from a button moves the list (or pulls it) and never clicks the button.
    void aDragMovesTheListWithoutClicking_data() {
        QTest::addColumn<int>("dy");
        QTest::addColumn<bool>("scrolls");
        QTest::addColumn<bool>("refreshes");
        QTest::newRow("drag up") << -300 << true << false;
        QTest::newRow("pull down far") << 300 << false << true;
        QTest::newRow("pull down a little") << 60 << false << false;
    }
    void aDragMovesTheListWithoutClicking() {
        QFETCH(int, dy);
        QFETCH(bool, scrolls);
        QFETCH(bool, refreshes);
        ListWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        QSignalSpy clicked(w.button, &QPushButton::clicked);
        QSignalSpy refreshed(w.pull, &PullToRefresh::refreshRequested);
        drag(w, w.centreOf(w.button), dy);
        QCOMPARE(w.scroll->verticalScrollBar()->value() > 100, scrolls);
        QCOMPARE(refreshed.size(), refreshes ? 1 : 0);
        QCOMPARE(clicked.size(), 0);
        QVERIFY(!w.button->isDown());

        // The list still takes the next tap.
        w.scroll->verticalScrollBar()->setValue(0);
        QTest::mouseClick(w.handle(), Qt::LeftButton, {}, w.centreOf(w.button));
        QTRY_COMPARE(clicked.size(), 1);
    }
};

QTEST_MAIN(TestScaledInput)
#include "test_scaled_input.moc"
