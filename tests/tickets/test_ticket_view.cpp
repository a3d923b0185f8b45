#include <zbar.h>

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

#include "escpos_reader.h"
#include "support/app_look.h"
#include "support/page_window.h"
#include "ticket_fixtures.h"
#include "tickets/escpos.h"
#include "tickets/printer_ascii.h"
#include "tickets/ticket_qr.h"
#include "tickets/ticket_sheet.h"
#include "tickets/ticket_view.h"
#include "ui/bottom_sheet.h"

using namespace tambelio;
using namespace tambelio::testing;

Q_DECLARE_METATYPE(tambelio::PaperWidth)

namespace {

// Every QR symbol zbar finds in the picture, as text.
QStringList decodeQr(const QImage& picture) {
    // The C interface of libzbar; C++ sees it in the zbar namespace.
    using namespace zbar;
    const QImage gray = picture.convertToFormat(QImage::Format_Grayscale8);
    // zbar reads packed rows; a QImage pads its rows to 4 bytes.
    QByteArray pixels;
    pixels.reserve(qsizetype(gray.width()) * gray.height());
    for (int y = 0; y < gray.height(); ++y) {
        pixels.append(reinterpret_cast<const char*>(gray.constScanLine(y)), gray.width());
    }
    zbar_image_scanner_t* scanner = zbar_image_scanner_create();
    zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
    zbar_image_scanner_set_config(scanner, ZBAR_QRCODE, ZBAR_CFG_ENABLE, 1);
    zbar_image_t* image = zbar_image_create();
    zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(image, static_cast<unsigned>(gray.width()),
                        static_cast<unsigned>(gray.height()));
    zbar_image_set_data(image, pixels.constData(), static_cast<unsigned long>(pixels.size()),
                        nullptr);
    QStringList found;
    if (zbar_scan_image(scanner, image) > 0) {
        for (const zbar_symbol_t* symbol = zbar_image_first_symbol(image); symbol != nullptr;
             symbol = zbar_symbol_next(symbol)) {
            found << QString::fromUtf8(zbar_symbol_get_data(symbol),
                                       static_cast<qsizetype>(zbar_symbol_get_data_length(symbol)));
        }
    }
    zbar_image_destroy(image);
    zbar_image_scanner_destroy(scanner);
    return found;
}

// The widget as a screen at `ratio` shows it: physical pixels.
QImage rendered(QWidget* widget, qreal ratio) {
    widget->ensurePolished();
    widget->adjustSize();
    const QSize size = widget->size();
    QImage image(qCeil(size.width() * ratio), qCeil(size.height() * ratio),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    widget->render(&image);
    return image;
}

TicketDocument clientTicket(const QString& plate, int helmets = 1) {
    return TicketBuilder(gareSettings()).buildClient(gareStay(VehicleType::moto, plate, helmets));
}

QString describe(const PrintedRow& row) {
    return QStringLiteral("%1%2%3|%4")
        .arg(name(row.align), row.bold ? QStringLiteral(" bold") : QString(),
             row.large ? QStringLiteral(" large") : QString(), row.text);
}

QStringList describe(const QList<PrintedRow>& rows) {
    QStringList out;
    for (const PrintedRow& row : rows) {
        out << describe(row);
    }
    return out;
}

QStringList describe(const std::vector<EscPosRow>& rows) {
    QStringList out;
    for (const EscPosRow& row : rows) {
        out << describe(PrintedRow{row.text, row.align, row.bold, row.large});
    }
    return out;
}

// Client tickets of stay PGA-000042 on both papers, with plates that wrap, lose accents or
// hold the payload's separator.
void ticketCases() {
    QTest::addColumn<PaperWidth>("paper");
    QTest::addColumn<QString>("plate");
    QTest::addColumn<int>("helmets");
    QTest::newRow("58 mm, plate, helmet") << PaperWidth::mm58 << "11 AB 2345" << 1;
    QTest::newRow("80 mm, plate, helmet") << PaperWidth::mm80 << "11 AB 2345" << 1;
    QTest::newRow("58 mm, no plate, no helmet") << PaperWidth::mm58 << "" << 0;
    QTest::newRow("accented plate") << PaperWidth::mm58 << "ÉCOLE 12 à" << 2;
    QTest::newRow("40-letter plate, a wrapped row") << PaperWidth::mm58 << QString(40, u'X') << 3;
    QTest::newRow("plate with a separator") << PaperWidth::mm80 << "AB|12" << 0;
}

}  // namespace

class TestTicketView : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(applyAppLook()); }

    void showsTheRowsThePrinterPrints_data() { ticketCases(); }

    // The rows on screen are those a printer prints from the job of the same ticket.
    void showsTheRowsThePrinterPrints() {
        QFETCH(PaperWidth, paper);
        QFETCH(QString, plate);
        QFETCH(int, helmets);
        const TicketDocument document = clientTicket(plate, helmets);
        const EscPosReading reading = readEscPos(EscPosTicketEncoder(paper).encode(document));
        QVERIFY2(reading.ok(), qPrintable(reading.error));
        QCOMPARE(reading.jobs.size(), std::size_t(1));

        TicketView view(document, paper);
        QCOMPARE(describe(view.rowsBeforeCode()), describe(reading.jobs[0].rowsBeforeSymbol()));
        QCOMPARE(describe(view.rowsAfterCode()), describe(reading.jobs[0].rowsAfterSymbol()));
        QCOMPARE(view.rowsBeforeCode().size(), qsizetype(reading.jobs[0].symbols[0].rowsBefore));
        // The paper is as wide as its columns; the ticket's own number is on it.
        QVERIFY(describe(view.rowsBeforeCode()).join(u'\n').contains(document.number));
    }

    void drawnCodeDecodesToThePrintedPayload_data() { ticketCases(); }

    // zbar reads the drawn code, at scale 1 and 1.5, and finds exactly the payload the printer
    // stores; the code is large and crisp enough for a camera.
    void drawnCodeDecodesToThePrintedPayload() {
        QFETCH(PaperWidth, paper);
        QFETCH(QString, plate);
        QFETCH(int, helmets);
        const TicketDocument document = clientTicket(plate, helmets);
        const EscPosReading reading = readEscPos(EscPosTicketEncoder(paper).encode(document));
        QVERIFY2(reading.ok(), qPrintable(reading.error));
        const EscPosQrSymbol& printed = reading.jobs[0].symbols.at(0);
        QCOMPARE(printed.errorCorrection, 'M');
        QCOMPARE(QString::fromLatin1(printed.data), toPrinterAscii(document.qrPayload));

        TicketView view(document, paper);
        TicketQrView* code = view.findChild<TicketQrView*>(QStringLiteral("ticket-qr"));
        QVERIFY(code != nullptr);
        QVERIFY(!code->symbol().isEmpty());
        QVERIFY2(code->modulePixels() >= 4, qPrintable(QString::number(code->modulePixels())));
        QVERIFY(code->sizeHint().width() >= 200);

        for (const qreal ratio : {1.0, 1.5}) {
            const QImage picture = rendered(&view, ratio);
            const QStringList decoded = decodeQr(picture);
            QCOMPARE(decoded, QStringList{QString::fromLatin1(printed.data)});
            // What the exit scan reads from it: this ticket.
            const std::optional<TicketQr> scanned = TicketQr::tryParse(decoded.value(0));
            QVERIFY(scanned.has_value());
            QCOMPARE(scanned->number, document.number);

            // Only pure black and white inside the code: every module is whole device pixels.
            const QRect area(code->mapTo(&view, QPoint(0, 0)) * ratio, code->size() * ratio);
            const QImage inside =
                picture.copy(area.adjusted(1, 1, -1, -1)).convertToFormat(QImage::Format_RGB32);
            int grey = 0;
            for (int y = 0; y < inside.height(); ++y) {
                for (int x = 0; x < inside.width(); ++x) {
                    const QRgb pixel = inside.pixel(x, y);
                    if (pixel != qRgb(0, 0, 0) && pixel != qRgb(255, 255, 255)) {
                        ++grey;
                    }
                }
            }
            QVERIFY2(grey == 0,
                     qPrintable(QStringLiteral("%1 grey pixels at %2").arg(grey).arg(ratio)));
        }
    }

    // The grab a screenshot tool makes of the widget on screen reads back too.
    void grabbedWidgetDecodes() {
        PageWindow window;
        const TicketDocument document = clientTicket(QStringLiteral("11 AB 2345"));
        auto* view = new TicketView(document, PaperWidth::mm58, window.frame.column());
        view->show();
        QTRY_VERIFY(view->isVisible());
        const QImage picture = view->grab().toImage();
        QCOMPARE(decodeQr(picture), QStringList{document.qrPayload});
        delete view;
    }

    void symbolImageHasItsQuietZone() {
        const TicketQrSymbol symbol(QStringLiteral("TMB1|PGA-000042-C|11AB2345|2025-03-14T08:05"));
        QVERIFY(!symbol.isEmpty());
        const QImage image = symbol.toImage(3);
        QCOMPARE(image.width(), (symbol.width() + 2 * kQrQuietZone) * 3);
        // The top-left finder pattern starts right after the four light modules.
        const int edge = kQrQuietZone * 3;
        QCOMPARE(image.pixelColor(edge - 1, edge - 1), QColor(Qt::white));
        QCOMPARE(image.pixelColor(edge, edge), QColor(Qt::black));
        QCOMPARE(image.pixelColor(0, image.height() - 1), QColor(Qt::white));
        QCOMPARE(decodeQr(image),
                 QStringList{QStringLiteral("TMB1|PGA-000042-C|11AB2345|2025-03-14T08:05")});
    }

    // The sheet: titled, the ticket of the document, "Fermer" first under the keyboard and
    // closing it with Enter.
    void sheetShowsTheTicketAndCloses() {
        PageWindow window;
        const TicketDocument document = clientTicket(QStringLiteral("11 AB 2345"));
        auto outcome = std::make_shared<Outcome>();
        auto opened = [&]() -> QCoro::Task<QVariant> {
            co_await showTicketSheet(window.frame.column(), document, PaperWidth::mm80);
            co_return QVariant(true);
        };
        detach(awaitInto(opened(), outcome));
        TicketSheet* sheet = nullptr;
        QTRY_VERIFY((sheet = window.frame.findChild<TicketSheet*>()) != nullptr);
        auto* title = window.frame.findChild<QLabel*>(QStringLiteral("sheet-title"));
        QVERIFY(title != nullptr);
        QCOMPARE(title->text(), QStringLiteral("Ticket client"));
        QCOMPARE(sheet->ticket()->document(), document);
        QCOMPARE(sheet->ticket()->paper(), PaperWidth::mm80);
        // Whole on screen in the 560 × 940 window: nothing to scroll.
        QTRY_VERIFY(sheet->ticket()->visibleRegion().boundingRect() == sheet->ticket()->rect());
        auto* close = sheet->findChild<QPushButton*>(QStringLiteral("ticket-close"));
        QVERIFY(close != nullptr);
        QTRY_COMPARE(QApplication::focusWidget(), close);
        QTest::keyClick(close, Qt::Key_Return);
        QTRY_VERIFY(outcome->done);
        QTRY_VERIFY(window.frame.findChild<BottomSheet*>() == nullptr);
    }

    // In a window shorter than the ticket the ticket scrolls and "Fermer" stays in sight.
    void shortWindowScrollsTheTicket() {
        PageWindow window;
        window.frame.resize(560, 520);
        const TicketDocument document = clientTicket(QStringLiteral("11 AB 2345"));
        detach(showTicketSheet(window.frame.column(), document, PaperWidth::mm58));
        TicketSheet* sheet = nullptr;
        QTRY_VERIFY((sheet = window.frame.findChild<TicketSheet*>()) != nullptr);
        auto* close = sheet->findChild<QPushButton*>(QStringLiteral("ticket-close"));
        const QRect inFrame(close->mapTo(&window.frame, QPoint(0, 0)), close->size());
        QTRY_VERIFY(window.frame.rect().contains(inFrame));
        QCOMPARE(close->visibleRegion().boundingRect(), close->rect());
        auto* scroll = sheet->findChild<QScrollArea*>(QStringLiteral("ticket-scroll"));
        QVERIFY(scroll != nullptr);
        QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
        QTest::keyClick(close, Qt::Key_Escape);
        QTRY_VERIFY(window.frame.findChild<TicketSheet*>() == nullptr);
    }
};

QTEST_MAIN(TestTicketView)
#include "test_ticket_view.moc"
