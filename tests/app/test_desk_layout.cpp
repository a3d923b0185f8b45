// The gate on the screens of real desks: a 1366 × 768 laptop (698 px left to the window once
// the taskbar and title bar are counted), a 1920 × 1080 screen at 150 % (1280 × 672 logical)
// and that screen maximised at 100 %. What a guard needs at every vehicle is in sight without
// scrolling: the day's figures, the four vehicle tiles and the exit scan on home, the save on
// an entry page, the field and the result's validation on the scan page. The suite runs at
// scale 1 and again at QT_SCALE_FACTOR=1.5.
//
// With TAMBELIO_SCREENSHOTS=DIR set, each home screen is also saved there as a PNG.

#include <QAbstractScrollArea>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>

#include "app/app_frame.h"
#include "app/app_root.h"
#include "support/app_fixture.h"
#include "support/app_look.h"
#include "ui/page.h"
#include "ui/page_navigator.h"

using namespace tambelio;
using namespace tambelio::testing;

namespace {

// Empty when the whole of `widget` shows inside `window`, inside every scrolled view that holds
// it, and is not covered at its centre; otherwise why not.
QString inSight(QWidget* window, QWidget* widget) {
    if (widget == nullptr || !widget->isVisible()) {
        return QStringLiteral("missing");
    }
    const QRect box(widget->mapTo(window, QPoint(0, 0)), widget->size());
    if (!window->rect().contains(box)) {
        return QStringLiteral("%1 at %2,%3 %4×%5 leaves the window")
            .arg(widget->objectName())
            .arg(box.x())
            .arg(box.y())
            .arg(box.width())
            .arg(box.height());
    }
    for (QWidget* p = widget->parentWidget(); p != nullptr; p = p->parentWidget()) {
        if (auto* area = qobject_cast<QAbstractScrollArea*>(p)) {
            const QRect view(area->viewport()->mapTo(window, QPoint(0, 0)),
                             area->viewport()->size());
            if (!view.contains(box)) {
                return QStringLiteral("%1 needs scrolling in %2")
                    .arg(widget->objectName(), area->objectName());
            }
        }
    }
    QWidget* hit = window->childAt(box.center());
    if (hit != widget && !widget->isAncestorOf(hit)) {
        return QStringLiteral("%1 is covered by %2")
            .arg(widget->objectName(), hit ? hit->objectName() : QStringLiteral("nothing"));
    }
    return {};
}

struct Desk {
    AppFixture app;
    AppFrame frame;

    explicit Desk(QSize size, bool printer) {
        if (printer) {
            app.side->printer.setRetryPause(std::chrono::milliseconds(20));
            QCoro::waitFor(app.side->printer.select(
                BtDevice{QStringLiteral("POS-58"), QStringLiteral("printer:POS-58")}));
        }
        app.installed();
        const AppUser guard =
            app.addUser(QStringLiteral("Koffi"), QStringLiteral("5678"), UserRole::gardien);
        frame.resize(size);
        frame.setPage(new AppRoot(*app.controller));
        frame.show();
        app.auth->login(guard, QStringLiteral("5678"));
    }
    ~Desk() {
        frame.setPage(nullptr);
        QTest::qWait(50);
    }

    QWidget* find(const QString& name) const { return visibleChild(&frame, name); }
    PageNavigator* navigator() const { return frame.findChild<PageNavigator*>(); }
};

#define VERIFY_IN_SIGHT(desk, name)                                                    \
    do {                                                                               \
        QTRY_VERIFY((desk).find(QStringLiteral(name)) != nullptr);                     \
        const QString why = inSight(&(desk).frame, (desk).find(QStringLiteral(name))); \
        QVERIFY2(why.isEmpty(), qPrintable(QStringLiteral(name ": ") + why));          \
    } while (false)

}  // namespace

class TestDeskLayout : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(applyAppLook()); }

    void gateInSight_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("printer");
        QTest::newRow("1366 × 698") << QSize(1366, 698) << true;
        QTest::newRow("1366 × 698, no printer yet") << QSize(1366, 698) << false;
        QTest::newRow("1280 × 672") << QSize(1280, 672) << true;
        QTest::newRow("1280 × 672, no printer yet") << QSize(1280, 672) << false;
        QTest::newRow("first start, 560 × 940") << QSize(560, 940) << true;
        QTest::newRow("1920 × 1080, maximised") << QSize(1920, 1009) << true;
    }
    void gateInSight() {
        QFETCH(QSize, size);
        QFETCH(bool, printer);
        Desk desk(size, printer);
        QVERIFY(QTest::qWaitForWindowExposed(&desk.frame));

        VERIFY_IN_SIGHT(desk, "home-figures");
        for (const char* tile :
             {"vehicle-moto", "vehicle-voiture", "vehicle-tricycle", "vehicle-velo"}) {
            const QString name = QString::fromLatin1(tile);
            QTRY_VERIFY(desk.find(name) != nullptr);
            const QString why = inSight(&desk.frame, desk.find(name));
            QVERIFY2(why.isEmpty(), qPrintable(name + QStringLiteral(": ") + why));
        }
        VERIFY_IN_SIGHT(desk, "open-scan");
        // Nothing above was reached by scrolling.
        auto* scroll = qobject_cast<QAbstractScrollArea*>(desk.find(QStringLiteral("home-scroll")));
        QCOMPARE(scroll->verticalScrollBar()->value(), 0);
        // Wide enough, the latest entries sit beside the tiles rather than below them.
        QWidget* recent = desk.find(QStringLiteral("recent-empty"));
        QVERIFY(recent != nullptr);
        const int recentLeft = recent->mapTo(&desk.frame, QPoint(0, 0)).x();
        const int tilesRight =
            desk.find(QStringLiteral("vehicle-velo"))->mapTo(&desk.frame, QPoint(0, 0)).x() +
            desk.find(QStringLiteral("vehicle-velo"))->width();
        QCOMPARE(recentLeft > tilesRight, size.width() >= 1000);
        const auto shot = [&](const QString& page) {
            if (const QString dir = qEnvironmentVariable("TAMBELIO_SCREENSHOTS"); !dir.isEmpty()) {
                QTest::qWait(700);  // the entrance animations end
                QDir().mkpath(dir);
                desk.frame.grab().save(
                    QStringLiteral("%1/%2-%3x%4-%5.png")
                        .arg(dir, page)
                        .arg(size.width())
                        .arg(size.height())
                        .arg(printer ? QStringLiteral("printer") : QStringLiteral("no-printer")));
            }
        };
        shot(QStringLiteral("home"));

        // An entry page: its plate and its save.
        QTest::mouseClick(desk.find(QStringLiteral("vehicle-moto")), Qt::LeftButton);
        QTRY_COMPARE(desk.navigator()->depth(), 1);
        VERIFY_IN_SIGHT(desk, "plate-field");
        VERIFY_IN_SIGHT(desk, "save-print");
        shot(QStringLiteral("entry"));
        QVERIFY(desk.navigator()->top()->goBack());
        QTRY_COMPARE(desk.navigator()->depth(), 0);

        // The scan page, then a result waiting for its validation.
        QTest::mouseClick(desk.find(QStringLiteral("open-scan")), Qt::LeftButton);
        QTRY_COMPARE(desk.navigator()->depth(), 1);
        VERIFY_IN_SIGHT(desk, "scan-field");
        ParkSessionStore& store = *desk.app.controller->sessions();
        ParkingSession stay;
        stay.vehicleType = VehicleType::moto;
        stay.enteredAt = desk.app.clock.clock()();
        stay.licensePlate = QStringLiteral("11 AB 2345");
        stay.ticketNumber = store.nextTicketBase();
        store.save(stay);
        auto* field = qobject_cast<QLineEdit*>(desk.find(QStringLiteral("scan-field")));
        QTest::keyClicks(field, stay.ticketNumber);
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_VERIFY(desk.find(QStringLiteral("scan-validate")) != nullptr);
        QTRY_VERIFY(inSight(&desk.frame, desk.find(QStringLiteral("scan-validate"))).isEmpty());
        VERIFY_IN_SIGHT(desk, "scan-field");
        shot(QStringLiteral("scan"));
    }
};

QTEST_MAIN(TestDeskLayout)
#include "test_desk_layout.moc"
