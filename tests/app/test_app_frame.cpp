/*
 * Checks the geometry, background and page ownership of AppFrame. Each test builds its own frame,
 * hands it a page through setPage and reads back the column around the page, the painted pixels or
 * the current page. The layout test runs once per row of window width and expected column.
 */
#include <QApplication>
#include <QtTest>

#include "app/app_frame.h"
#include "ui/tambelio_theme.h"

using namespace tambelio;

class TestAppFrame : public QObject {
    Q_OBJECT

private slots:
    void pageFillsNarrowWindowsAndIsCentredInWideOnes_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<QRect>("column");
        QTest::newRow("phone width") << 560 << QRect(0, 0, 560, 900);
        QTest::newRow("laptop") << 1366 - 166 << QRect(0, 0, 1200, 900);
        // The single spare pixel halves to 0 in whole pixels, so the column still starts at x 0.
        QTest::newRow("1201 is a centred column") << 1201 << QRect(0, 0, 1200, 900);
        // 1920 - 1200 leaves 720 px, so 360 on each side.
        QTest::newRow("wide desktop") << 1920 << QRect(360, 0, 1200, 900);
    }

    void pageFillsNarrowWindowsAndIsCentredInWideOnes() {
        QFETCH(int, width);
        QFETCH(QRect, column);
        AppFrame frame;
        auto* page = new QWidget;
        frame.setPage(page);
        frame.resize(width, 900);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QCOMPARE(frame.column()->geometry(), column);
        QCOMPARE(page->parentWidget(), frame.column());
        QCOMPARE(page->geometry(), QRect(QPoint(0, 0), column.size()));
    }

    void wideWindowShowsTheDarkBackgroundAroundTheColumn() {
        AppFrame frame;
        auto* page = new QWidget;
        page->setAutoFillBackground(true);
        QPalette palette = page->palette();
        palette.setColor(QPalette::Window, Qt::white);
        page->setPalette(palette);
        frame.setPage(page);
        frame.resize(1600, 600);
        const QImage image = frame.grab().toImage();
        // At 1600 px the column spans x 200 to 1399: x 10 lies in the margin, x 800 in the page.
        QCOMPARE(image.pixelColor(10, 300), QColor::fromRgb(colors::kBrandDark));
        QCOMPARE(image.pixelColor(800, 300), QColor(Qt::white));
    }

    void settingAnotherPageReplacesTheFirst() {
        AppFrame frame;
        QPointer<QWidget> first = new QWidget;
        frame.setPage(first);
        auto* second = new QWidget;
        frame.setPage(second);
        // QPointer clears when its widget is destroyed, so the first page must be gone before
        // setPage returns.
        QVERIFY(first.isNull());
        QCOMPARE(frame.page(), second);
    }
};

QTEST_MAIN(TestAppFrame)
#include "test_app_frame.moc"
