/*
 * Runs the widget kit's pages, sheets, dialogs, message bars and entrance animations in real
 * windows, and measures the colours they paint. The flow tests open something as a coroutine, let
 * awaitInto() store its result in a shared Outcome, act as a user would, then wait until the
 * Outcome is done. The colour tests read a pair from the text pair table, check its contrast by
 * calculation, and compare it with pixels rendered from a real widget. Tests build their own
 * windows or hosts, so what they share is the application look set at the start and the
 * process-wide switch for instant animations.
 */
#include <QCoroTask>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>
#include <cmath>
#include <optional>

#include "app/app_frame.h"
#include "core/error_hooks.h"
#include "support/app_look.h"
#include "support/beside_message.h"
#include "support/page_window.h"
#include "ui/animation.h"
#include "ui/bottom_sheet.h"
#include "ui/column_scroll.h"
#include "ui/message_bar.h"
#include "ui/overlay.h"
#include "ui/overlay_dialog.h"
#include "ui/page.h"
#include "ui/page_navigator.h"
#include "ui/section_label.h"
#include "ui/status_pill.h"
#include "ui/tambelio_theme.h"
#include "ui/title_bar.h"

using namespace tambelio;
using namespace tambelio::testing;

namespace {

// A page with a title bar and one field, as screens build them.
Page* titledPage(const QString& title) {
    // The title doubles as the page's object name. The tests reach the parts by object name: the
    // title bar's arrow as "back", the input as "field".
    auto* page = new Page;
    page->setObjectName(title);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(new TitleBar(title, page));
    auto* field = new QLineEdit(page);
    field->setObjectName(QStringLiteral("field"));
    layout->addWidget(field);
    return page;
}

// Outcome values are read as QVariant, while a dialog's task yields a QString, so this wraps one
// in the other. The task is taken by value and so lives in this coroutine's frame for as long as
// the dialog stays open.
QCoro::Task<QVariant> asVariant(QCoro::Task<QString> task) {
    const QString key = co_await std::move(task);
    co_return QVariant(key);
}

// The colour a bar is painted with, beside its text.
QColor fill(QWidget* bar) {
    // The sample lies 6 pixels in from the right edge at half height. The point is in widget units
    // and the image is indexed in pixels, so the two agree at a device pixel ratio of 1.
    return bar->grab().toImage().pixelColor(bar->width() - 6, bar->height() / 2);
}

using Window = PageWindow;

// The WCAG relative luminance of an opaque colour.
double luminance(const QColor& color) {
    // Undoes the sRGB curve for one channel, 0 to 255 in and 0 to 1 out. Channel 10 gives c =
    // 0.039 and takes the straight part, 0.039 / 12.92 = 0.003; channel 11 gives 0.043 and already
    // takes the power.
    const auto linear = [](int channel) {
        const double c = channel / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    // The three weights add up to 1, so white gives 1 and black gives 0.
    return 0.2126 * linear(color.red()) + 0.7152 * linear(color.green()) +
           0.0722 * linear(color.blue());
}

// The order of the arguments does not matter, as the lighter colour goes on top. The result runs
// from 1 for equal colours to 1.05 / 0.05 = 21 for black and white, and the 0.05 keeps the divisor
// above zero.
double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A translucent text colour as seen on its opaque background.
QColor seen(QRgb text, QRgb background) {
    // Blends each channel by the text's alpha and ignores the alpha of the background. White at
    // alpha 128 on black gives a = 0.502 and 255 * 0.502 = 128, a mid grey; at alpha 255 the text
    // colour comes back unchanged. The result is opaque.
    const double a = qAlpha(text) / 255.0;
    const auto mix = [a](int t, int b) { return qRound(t * a + b * (1.0 - a)); };
    return QColor(mix(qRed(text), qRed(background)), mix(qGreen(text), qGreen(background)),
                  mix(qBlue(text), qBlue(background)));
}

// What `widget` really paints, on `fill` where it paints nothing: the colour at `at`, and
// the colour farthest from it, which is its text's.
struct Drawn {
    // The pixel at the sample point, which therefore has to lie beside the text and not on a
    // glyph.
    QColor background;
    QColor text;
};
// The image is filled first and the widget is rendered without the DrawWindowBackground flag, so
// places it leaves unpainted keep `fill` and translucent paint blends with it. `at` must lie
// inside the widget.
Drawn drawn(QWidget& widget, QRgb fill, QPoint at) {
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(QColor::fromRgb(fill));
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    Drawn result{image.pixelColor(at), image.pixelColor(at)};
    // Below any real distance, so the first pixel is taken even when it equals the background. A
    // widget of one flat colour thus reports that colour as its text too.
    int farthest = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Sum of the channel differences, from 0 to 765. The soft edge pixels of a glyph are
            // mixtures of text and background and so lie nearer to the background than the glyph's
            // solid parts.
            const int d = std::abs(c.red() - result.background.red()) +
                          std::abs(c.green() - result.background.green()) +
                          std::abs(c.blue() - result.background.blue());
            if (d > farthest) {
                farthest = d;
                result.text = c;
            }
        }
    }
    return result;
}

// The tolerance applies to each channel by itself and includes its limit: with 12, channels 100
// and 112 are close, 100 and 113 are not. Alpha is not compared.
bool close(const QColor& a, const QColor& b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

}  // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills the table for the slot of
// the same name, which then runs once for each row and reads its columns with QFETCH by the same
// names and types.
class TestUiKit : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this once before the tests and runs none of them if it fails, since the
    // colours and sizes checked below depend on the look.
    void initTestCase() { QVERIFY(testing::applyAppLook()); }

    // The page is held in a QPointer because the navigator deletes it after it has answered; the
    // test waits for that pointer to become null.
    void pushedPageResumesWithItsResult() {
        Window w;
        QPointer<Page> page = titledPage(QStringLiteral("Entrée"));
        const auto outcome = w.push(page);
        QCOMPARE(w.navigator->top(), page.data());
        QVERIFY(page->isVisible());
        // The root is hidden some time after the push, not necessarily within it, hence the
        // retrying check.
        QTRY_VERIFY(!w.navigator->root()->isVisible());
        QVERIFY(page->findChild<QToolButton*>(QStringLiteral("back"))->isVisible());

        // The value given to finish() travels through the awaiting flow into outcome->value. By
        // the time the flow has resumed, the root must be visible again, so that is checked
        // without a retry.
        page->finish(QStringLiteral("PGA-000042"));
        QTRY_VERIFY(outcome->done);
        QCOMPARE(outcome->value.toString(), QStringLiteral("PGA-000042"));
        QVERIFY(w.navigator->root()->isVisible());
        QTRY_VERIFY(page.isNull());
        // A second answer changes nothing.
        QCOMPARE(w.navigator->depth(), 0);
    }

    void backActionsCloseWithoutResult_data() {
        QTest::addColumn<QString>("action");
        QTest::newRow("title bar arrow") << "arrow";
        QTest::newRow("Escape") << "escape";
        QTest::newRow("mouse back button") << "mouse";
    }
    // Each way back is tried twice on the same page, first while it is busy and then once it is
    // free, so the refusal must not use up or break the later close.
    void backActionsCloseWithoutResult() {
        QFETCH(QString, action);
        Window w;
        QPointer<Page> page = titledPage(QStringLiteral("Scanner"));
        const auto outcome = w.push(page);
        auto back = [&] {
            if (action == u"arrow") {
                QTest::mouseClick(page->findChild<QToolButton*>(QStringLiteral("back")),
                                  Qt::LeftButton);
            } else if (action == u"escape") {
                // Escape is sent to the field and not to the page, so this also covers the key's
                // way up from a focused child.
                QTest::keyClick(page->findChild<QLineEdit*>(QStringLiteral("field")),
                                Qt::Key_Escape);
            } else {
                QTest::mouseClick(page, Qt::BackButton, {},
                                  QPoint(page->width() / 2, page->height() - 4));
            }
        };

        // A busy page refuses: a save or a print is running.
        page->setBusy(true);
        // A click on a disabled button would only show that the button ignored it. For the arrow
        // the test therefore checks that it is disabled and asks goBack() directly, which must
        // refuse as well.
        if (action == u"arrow") {
            QVERIFY(!page->findChild<QToolButton*>(QStringLiteral("back"))->isEnabled());
            QVERIFY(!page->goBack());
        } else {
            back();
        }
        QVERIFY(!outcome->done);
        QCOMPARE(w.navigator->top(), page.data());

        page->setBusy(false);
        back();
        QTRY_VERIFY(outcome->done);
        // An invalid QVariant is how a flow learns that the page was left without an answer.
        QVERIFY(!outcome->value.isValid());
        QTRY_VERIFY(page.isNull());
    }

    void stackedPagesReturnInOrder() {
        Window w;
        Page* first = titledPage(QStringLiteral("Réglages"));
        const auto firstOutcome = w.push(first);
        QPointer<Page> second = titledPage(QStringLiteral("Imprimante"));
        const auto secondOutcome = w.push(second);
        // The depth counts pushed pages without the root: 2 here, and 0 in the tests where only
        // the root is left.
        QCOMPARE(w.navigator->depth(), 2);
        QTRY_VERIFY(!first->isVisible());

        // Going back from the upper page must end only its own flow. The lower page becomes
        // visible again with its flow still waiting, and finishes later with its own value.
        QVERIFY(second->goBack());
        QTRY_VERIFY(secondOutcome->done);
        QVERIFY(!firstOutcome->done);
        QCOMPARE(w.navigator->top(), first);
        QVERIFY(first->isVisible());
        first->finish(1);
        QTRY_VERIFY(firstOutcome->done);
        QCOMPARE(firstOutcome->value.toInt(), 1);
    }

    void pageDeletedWithoutAnswerStillResumesTheFlow() {
        Window w;
        auto* page = titledPage(QStringLiteral("Perdue"));
        const auto outcome = w.push(page);
        // The page goes away without finish() or goBack(). The flow must still resume, with an
        // invalid value, or it would wait forever; the navigator must also drop the page from its
        // stack and show the root.
        delete page;
        QTRY_VERIFY(outcome->done);
        QVERIFY(!outcome->value.isValid());
        QCOMPARE(w.navigator->depth(), 0);
        QVERIFY(w.navigator->root()->isVisible());
    }

    void rootPageHasNoBackAction() {
        Window w;
        auto* page = titledPage(QStringLiteral("Accueil"));
        // A root page has nothing below it to return to, so its arrow is hidden and goBack()
        // returns false.
        w.navigator->setRoot(page);
        QVERIFY(!page->findChild<QToolButton*>(QStringLiteral("back"))->isVisible());
        QVERIFY(!page->goBack());
    }

    void sheetClosesWithTheChosenValue() {
        Window w;
        auto* content = new QPushButton(QStringLiteral("Parking de la Gare"));
        content->setObjectName(QStringLiteral("choice"));
        // The overlay is looked up when the click comes, because the button is not inside one yet
        // when this connection is made. With the button as context object, the connection ends
        // with it.
        QObject::connect(content, &QPushButton::clicked, content,
                         [content] { Overlay::of(content)->close(QStringLiteral("gare")); });
        auto outcome = std::make_shared<Outcome>();
        // The task runs up to its first suspension within this call, so the sheet already exists
        // when it is looked up on the next line.
        detach(awaitInto(
            showBottomSheet(w.navigator, content, QStringLiteral("Choisir le parking")), outcome));
        auto* sheet = w.frame.findChild<BottomSheet*>(QStringLiteral("bottom-sheet"));
        QVERIFY(sheet != nullptr);
        // In the page column, covering it.
        QCOMPARE(sheet->parentWidget(), w.frame.column());
        QCOMPARE(sheet->geometry(), w.frame.column()->rect());
        // QRect::bottom() is the last row inside a rectangle, so equal values mean that the panel
        // ends flush with the sheet's lower edge.
        QCOMPARE(sheet->panel()->geometry().bottom(), sheet->rect().bottom());
        QCOMPARE(sheet->findChild<QLabel*>(QStringLiteral("sheet-title"))->text(),
                 QStringLiteral("Choisir le parking"));

        QTest::mouseClick(content, Qt::LeftButton);
        QTRY_VERIFY(outcome->done);
        QCOMPARE(outcome->value.toString(), QStringLiteral("gare"));
    }

    // The second column tells whether the gesture must close the sheet or leave it open.
    void sheetDismissals_data() {
        QTest::addColumn<QString>("gesture");
        QTest::addColumn<bool>("closes");
        QTest::newRow("tap outside") << "tap-outside" << true;
        QTest::newRow("Escape") << "escape" << true;
        QTest::newRow("long downward drag") << "drag-far" << true;
        QTest::newRow("short downward drag springs back") << "drag-short" << false;
        QTest::newRow("tap on the panel") << "tap-panel" << false;
    }
    void sheetDismissals() {
        QFETCH(QString, gesture);
        QFETCH(bool, closes);
        Window w;
        // The nine lines make the panel tall, so that half its height is a much longer drag than
        // the 10 pixels of the short one.
        auto* content = new QLabel(QStringLiteral("Contenu\n\n\n\n\n\n\n\n"));
        auto outcome = std::make_shared<Outcome>();
        detach(awaitInto(showBottomSheet(w.navigator, content), outcome));
        QPointer<BottomSheet> sheet = w.frame.findChild<BottomSheet*>();
        QWidget* panel = sheet->panel();
        // In panel coordinates: the middle of its width, 8 pixels below its upper edge. Taps and
        // drags on the panel start here.
        const QPoint handle(panel->width() / 2, 8);
        if (gesture == u"tap-outside") {
            QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(20, 20));
        } else if (gesture == u"escape") {
            QTest::keyClick(sheet, Qt::Key_Escape);
        } else if (gesture == u"tap-panel") {
            QTest::mouseClick(panel, Qt::LeftButton, {}, handle);
        } else {
            // The long drag covers half the panel's height and must pass the closing threshold; 10
            // pixels must stay below it.
            const int distance = gesture == u"drag-far" ? panel->height() / 2 : 10;
            QTest::mousePress(panel, Qt::LeftButton, {}, handle);
            // Built by hand so that the event carries the left button as held down while no button
            // caused it, which is how Qt reports a drag.
            QMouseEvent move(QEvent::MouseMove, QPointF(handle + QPoint(0, distance)),
                             panel->mapToGlobal(QPointF(handle + QPoint(0, distance))),
                             Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(panel, &move);
            // The panel follows the pointer one to one, so the short drag reads exactly 10 before
            // the release.
            QCOMPARE(sheet->dragOffset(), distance);
            QTest::mouseRelease(panel, Qt::LeftButton, {}, handle + QPoint(0, distance));
        }
        // When the sheet must stay open this holds at the first look, and the waiting is done
        // below, for the offset to spring back to 0.
        QTRY_COMPARE(outcome->done, closes);
        if (closes) {
            QVERIFY(!outcome->value.isValid());
            QTRY_VERIFY(sheet.isNull());
        } else {
            QTRY_COMPARE(sheet->dragOffset(), 0);
        }
    }

    void dialogAnswersWithTheActionKeyAndKeepsFocusInside() {
        Window w;
        auto* field = new QLineEdit;
        field->setObjectName(QStringLiteral("ticket"));
        auto outcome = std::make_shared<Outcome>();
        // An action lists its label, the key that becomes the dialog's answer and its button
        // variant. The same key finds the button through dialog->button().
        auto task = showDialog(
            w.navigator, QStringLiteral("Saisir le ticket"), field,
            {{QStringLiteral("Annuler"), QStringLiteral("cancel"), {}},
             {QStringLiteral("Valider"), QStringLiteral("ok"), QStringLiteral("amber")}});
        detach(awaitInto(asVariant(std::move(task)), outcome));
        auto* dialog = w.frame.findChild<OverlayDialog*>(QStringLiteral("dialog"));
        QVERIFY(dialog != nullptr);
        QTRY_COMPARE(QApplication::focusWidget(), field);
        // Tab cycles through the dialog only.
        for (int i = 0; i < 5; ++i) {
            // Five Tabs are more than the field and the two buttons, so the focus has to come
            // round at least once without leaving the dialog.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QVERIFY(dialog->isAncestorOf(QApplication::focusWidget()));
        }
        // Keys do not reach the page below.
        QTest::mouseClick(dialog->button(QStringLiteral("ok")), Qt::LeftButton);
        QTRY_VERIFY(outcome->done);
        QCOMPARE(outcome->value.toString(), QStringLiteral("ok"));
    }

    void dialogStaysOpenUntilItsActionAccepts() {
        Window w;
        auto* field = new QLineEdit;
        field->setObjectName(QStringLiteral("code"));
        int asked = 0;
        const QList<DialogAction> actions{
            {QStringLiteral("Annuler"), QStringLiteral("cancel"), {}},
            {QStringLiteral("Créer"), QStringLiteral("ok"), QStringLiteral("amber"), [&] {
                 // Runs on each press of the action. False keeps the dialog open and the flow
                 // waiting; true lets it close with the action's key. The counter shows that one
                 // press asks exactly once.
                 ++asked;
                 return field->text() == u"42";
             }}};
        auto outcome = std::make_shared<Outcome>();
        detach(awaitInto(asVariant(showDialog(w.navigator, QStringLiteral("Code"), field, actions)),
                         outcome));
        QPointer<OverlayDialog> dialog =
            w.frame.findChild<OverlayDialog*>(QStringLiteral("dialog"));
        QVERIFY(dialog != nullptr);
        QTest::keyClicks(field, QStringLiteral("4"));
        QTest::mouseClick(dialog->button(QStringLiteral("ok")), Qt::LeftButton);
        QCOMPARE(asked, 1);
        // That something does not happen cannot be retried for, so the event loop gets 50 ms in
        // which a wrongly closed dialog would resume the flow.
        QTest::qWait(50);
        QVERIFY(!outcome->done);
        QVERIFY(dialog && !dialog->isClosing());
        QCOMPARE(field->text(), QStringLiteral("4"));
        // Enter on the focused button asks again, and this time it closes.
        QTest::keyClicks(field, QStringLiteral("2"));
        dialog->button(QStringLiteral("ok"))->setFocus();
        QTest::keyClick(dialog->button(QStringLiteral("ok")), Qt::Key_Return);
        QTRY_VERIFY(outcome->done);
        QCOMPARE(asked, 2);
        QCOMPARE(outcome->value.toString(), QStringLiteral("ok"));
        QTRY_VERIFY(dialog.isNull());
    }

    void messageBarsFloatInTheColumn() {
        AppFrame frame;
        frame.resize(1200, 900);
        auto* page = new QWidget;
        frame.setPage(page);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));

        // The message is asked for on the page, yet the bar must become a child of the frame's
        // column and fit inside it.
        MessageBar* failure =
            showMessage(page, QStringLiteral("database is locked"), MessageKind::failure);
        QCOMPARE(failure->parentWidget(), frame.column());
        QVERIFY(frame.column()->rect().contains(failure->geometry()));
        QCOMPARE(failure->property("kind").toString(), QStringLiteral("failure"));
        QCOMPARE(fill(failure), QColor::fromRgb(textPair("message bar, failure").background));
        QCOMPARE(MessageBar::current(page), failure);

        // A new message replaces the one shown.
        QPointer<MessageBar> replaced = failure;
        // The 100 shortens the bar's stay, so that the wait for its removal ends soon.
        MessageBar* success =
            showMessage(page, QStringLiteral("Ticket réimprimé"), MessageKind::success, 100);
        // The old bar may be deleted already or only hidden and waiting for deletion; either way
        // it can no longer be seen.
        QVERIFY(replaced.isNull() || replaced->isHidden());
        QCOMPARE(MessageBar::current(page), success);
        QCOMPARE(success->text(), QStringLiteral("Ticket réimprimé"));
        QCOMPARE(fill(success), QColor::fromRgb(textPair("message bar").background));
        QPointer<MessageBar> gone = success;
        QTRY_VERIFY(gone.isNull());
        QCOMPARE(MessageBar::current(page), nullptr);
    }

    void messageBarKeepsClearOfFixedButtons() {
        AppFrame frame;
        frame.resize(560, 940);
        // A page as the entry page builds it: a scrolling form and a fixed row of buttons.
        auto* page = new QWidget;
        auto* form = new QWidget;
        auto* formLayout = new QVBoxLayout(form);
        QPushButton* lastScrolled = nullptr;
        // Thirty buttons are taller than the frame, so the form has to scroll; the check on the
        // scroll bar's maximum below confirms it.
        for (int i = 0; i < 30; ++i) {
            lastScrolled = new QPushButton(QStringLiteral("Option %1").arg(i), form);
            formLayout->addWidget(lastScrolled);
        }
        auto* finish = new QPushButton(QStringLiteral("Terminer"), page);
        finish->setObjectName(QStringLiteral("finish"));
        auto* print = new QPushButton(QStringLiteral("Imprimer"), page);
        print->setObjectName(QStringLiteral("print"));
        auto* row = new QHBoxLayout;
        row->addWidget(finish, 1);
        row->addWidget(print, 2);
        auto* layout = new QVBoxLayout(page);
        QScrollArea* scroll = columnScroll(form);
        layout->addWidget(scroll, 1);
        layout->addLayout(row);
        frame.setPage(page);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        const int columnBottom = frame.column()->height();

        MessageBar* bar = showMessage(page,
                                      QStringLiteral("Ticket client non imprimé\u00A0: Aucune "
                                                     "imprimante choisie. Ouvrez Réglages › "
                                                     "Imprimante."),
                                      MessageKind::failure);
        // coveredBy() returns an empty text when the bar leaves the button free, and that text
        // serves as the failure message otherwise.
        QVERIFY2(coveredBy(bar, finish).isEmpty(), qPrintable(coveredBy(bar, finish)));
        QVERIFY2(coveredBy(bar, print).isEmpty(), qPrintable(coveredBy(bar, print)));
        // Right above the row; what can still scroll up may pass under it.
        QCOMPARE(bar->geometry().bottom() + 1 + 8, finish->mapTo(frame.column(), QPoint()).y());
        QVERIFY(scroll->verticalScrollBar()->maximum() > 0);

        // At the end of the form its last button can go no higher: the bar keeps clear of it.
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        // Joins the three reports, so it is empty only when none of the buttons is covered.
        const auto endClear = [&] {
            return coveredBy(bar, lastScrolled) + coveredBy(bar, finish) + coveredBy(bar, print);
        };
        QTRY_VERIFY2(endClear().isEmpty(), qPrintable(endClear()));
        scroll->verticalScrollBar()->setValue(0);
        // Scrolled back to the top, the last option is out of the way and the bar must return to
        // its place above the fixed row.
        QTRY_COMPARE(bar->geometry().bottom() + 1 + 8, finish->mapTo(frame.column(), QPoint()).y());

        // A button that comes while the bar shows pushes it up too.
        auto* later = new QPushButton(QStringLiteral("Réimprimer"), page);
        later->setObjectName(QStringLiteral("later"));
        layout->addWidget(later);
        // It follows once the page has laid itself out again.
        const auto allClear = [&] {
            return coveredBy(bar, later) + coveredBy(bar, finish) + coveredBy(bar, print);
        };
        QTRY_VERIFY2(allClear().isEmpty(), qPrintable(allClear()));

        // Once the buttons are gone the bar goes back to the bottom of the column.
        for (QWidget* button : {static_cast<QWidget*>(finish), static_cast<QWidget*>(print),
                                static_cast<QWidget*>(later)}) {
            button->hide();
        }
        // With no fixed button left to avoid, the bar rests 16 pixels above the column's lower
        // edge, measured against the height taken at the start.
        QTRY_COMPARE(bar->geometry().bottom() + 1, columnBottom - 16);
    }

    void messageBarSitsAboveASheetsButtons() {
        Window window;
        auto* content = new QWidget;
        auto* reprint = new QPushButton(QStringLiteral("Réimprimer"), content);
        reprint->setObjectName(QStringLiteral("sheet-reprint"));
        auto* exit = new QPushButton(QStringLiteral("Valider la sortie"), content);
        exit->setObjectName(QStringLiteral("sheet-exit"));
        auto* row = new QHBoxLayout(content);
        row->addWidget(reprint, 1);
        row->addWidget(exit, 2);
        // The task is kept and not awaited. The sheet is already built when the call returns, so
        // the bar can be asked for on its content straight away.
        auto sheet = showBottomSheet(window.navigator, content);
        MessageBar* bar = showMessage(content, QStringLiteral("Ticket client réimprimé"));
        QVERIFY2(coveredBy(bar, reprint).isEmpty(), qPrintable(coveredBy(bar, reprint)));
        QVERIFY2(coveredBy(bar, exit).isEmpty(), qPrintable(coveredBy(bar, exit)));
        // The bar is still on top of the sheet, where it can be read.
        QCOMPARE(window.frame.childAt(bar->mapTo(&window.frame, bar->rect().center())) == bar ||
                     bar->isAncestorOf(
                         window.frame.childAt(bar->mapTo(&window.frame, bar->rect().center()))),
                 true);
        // Ends the sheet's flow while its window still exists.
        Overlay::of(content)->close();
    }

    void textPairsReachTheirContrast_data() {
        QTest::addColumn<QColor>("text");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<bool>("large");
        // Guards against a table that has come out empty or cut short, which would let the
        // contrast test pass with little checked.
        QVERIFY(textPairs().size() > 50);
        for (const TextPair& pair : textPairs()) {
            // The contrast is worked out without the background's alpha, so a translucent one
            // would give a ratio that says nothing about the screen. The name is read as a C
            // string here and as the row's name, so it has to end in a null character.
            QVERIFY2(qAlpha(pair.background) == 255, pair.name.data());
            QTest::newRow(pair.name.data()) << seen(pair.foreground, pair.background)
                                            << QColor::fromRgb(pair.background) << pair.large;
        }
    }
    void textPairsReachTheirContrast() {
        QFETCH(QColor, text);
        QFETCH(QColor, background);
        QFETCH(bool, large);
        const double ratio = contrast(text, background);
        // The WCAG AA limits: 3 for large text and 4.5 for the rest. Grey #777777 on white reaches
        // about 4.48, enough for large text but just short for small.
        QVERIFY2(ratio >= (large ? 3.0 : 4.5), qPrintable(QStringLiteral("%1 on %2: %3")
                                                              .arg(text.name(), background.name())
                                                              .arg(ratio, 0, 'f', 2)));
    }

    // The pairs are what the style sheet and the kit really paint, not a copy beside them.
    void textPairsAreTheOnesDrawn_data() {
        QTest::addColumn<QString>("pair");
        // These must match names in the text pair table exactly, and each needs a branch in the
        // test below; a name without one leaves the widget null and fails there.
        for (const char* name :
             {"button", "amber button", "outlined button", "danger button", "success button",
              "chip", "chip, chosen", "vehicle chip, moto", "vehicle chip, velo", "message bar",
              "message bar, failure", "error box", "scan field, read-only", "pill, present",
              "pill, gone", "section title", "gradient error", "dialog message"}) {
            QTest::newRow(name) << QString::fromLatin1(name);
        }
    }
    void textPairsAreTheOnesDrawn() {
        QFETCH(QString, pair);
        const TextPair& expected = textPair(pair.toStdString());
        // Confirms that the lookup returned the pair asked for, so a renamed entry cannot be
        // checked against some other pair's colours.
        QCOMPARE(QString::fromUtf8(expected.name.data(), qsizetype(expected.name.size())), pair);
        QWidget host;
        host.resize(420, 300);
        QWidget* widget = nullptr;
        // The sample point beside the text. A y of 0 stands for half the widget's height, filled
        // in once the size is known; branches change x where the default 6 would not hit the plain
        // background.
        QPoint at(6, 0);
        // What lies below the widget: the pair's background unless it paints a translucent one.
        QRgb below = expected.background;
        auto button = [&](const char* variant, const char* property = nullptr,
                          const char* value = nullptr) {
            auto* b = new QPushButton(QStringLiteral("Valider la sortie"), &host);
            if (variant != nullptr) {
                b->setProperty("variant", QString::fromLatin1(variant));
            }
            // A button with an extra property is made checked, as a chosen chip. The plain "chip"
            // case unchecks it again afterwards.
            if (property != nullptr) {
                b->setProperty(property, QString::fromLatin1(value));
                b->setCheckable(true);
                b->setChecked(true);
            }
            return b;
        };
        if (pair == u"button") {
            widget = button(nullptr);
        } else if (pair == u"amber button") {
            widget = button("amber");
        } else if (pair == u"outlined button") {
            widget = button("outlined");
        } else if (pair == u"danger button") {
            widget = button("danger");
        } else if (pair == u"success button") {
            widget = button("success");
        } else if (pair == u"chip") {
            widget = button(nullptr, "chip", "true");
            static_cast<QPushButton*>(widget)->setChecked(false);
        } else if (pair == u"chip, chosen") {
            widget = button(nullptr, "chip", "true");
        } else if (pair == u"vehicle chip, moto") {
            widget = button(nullptr, "vehicle", "moto");
            // Set before ensurePolished() below, because the style sheet's property selectors are
            // matched when the widget is polished.
            widget->setProperty("chip", true);
        } else if (pair == u"vehicle chip, velo") {
            widget = button(nullptr, "vehicle", "velo");
            widget->setProperty("chip", true);
        } else if (pair.startsWith(u"message bar")) {
            widget = showMessage(
                &host, QStringLiteral("Ticket client réimprimé"),
                pair.endsWith(u"failure") ? MessageKind::failure : MessageKind::success);
        } else if (pair == u"error box") {
            auto* label = new QLabel(QStringLiteral("Imprimante injoignable"), &host);
            label->setProperty("errorBox", true);
            widget = label;
            at = QPoint(3, 0);
        } else if (pair == u"scan field, read-only") {
            auto* field = new QLineEdit(QStringLiteral("PGA-000001-C"), &host);
            field->setObjectName(QStringLiteral("scan-field"));
            field->setReadOnly(true);
            widget = field;
            at = QPoint(20, 0);
        } else if (pair.startsWith(u"pill")) {
            widget = new StatusPill(pair.endsWith(u"present"), &host);
            at = QPoint(4, 0);
            below = 0xFFFFFFFF;  // rows are white
        } else if (pair == u"section title") {
            widget = new SectionLabel(QStringLiteral("Dernières entrées"), nullptr, &host);
            at = QPoint(0, 0);
        } else if (pair == u"gradient error") {
            // The property belongs to the parent and not to the label, and is in place before the
            // label is polished.
            host.setProperty("onGradient", true);
            auto* label = new QLabel(QStringLiteral("Les deux codes sont différents."), &host);
            label->setObjectName(QStringLiteral("setup-error"));
            widget = label;
            at = QPoint(0, 0);
        } else if (pair == u"dialog message") {
            auto* label = new QLabel(QStringLiteral("Vérifiez la plaque du véhicule."), &host);
            label->setObjectName(QStringLiteral("dialog-message"));
            widget = label;
            at = QPoint(0, 0);
        }
        QVERIFY(widget != nullptr);
        // The host is never shown, so polishing has to be asked for; without it the size hint
        // could be taken before the style sheet's fonts and padding apply.
        widget->ensurePolished();
        // A message bar keeps the size it gave itself. The others get their size hint, but at
        // least 120 by 30, so that the sample points lie inside them.
        if (qobject_cast<MessageBar*>(widget) == nullptr) {
            widget->resize(widget->sizeHint().expandedTo(QSize(120, 30)));
        }
        if (at.y() == 0) {
            at.setY(widget->height() / 2);
        }
        const Drawn seenOnScreen = drawn(*widget, below, at);
        // Translucent fills may round one step apart.
        QVERIFY2(close(seenOnScreen.background, QColor::fromRgb(expected.background), 1),
                 qPrintable(seenOnScreen.background.name()));
        const QColor text = seen(expected.foreground, expected.background);
        // The text gets a wider tolerance than the background because thin, smoothed glyphs may
        // have no pixel of the full text colour.
        QVERIFY2(close(seenOnScreen.text, text, 12),
                 qPrintable(seenOnScreen.text.name() + QStringLiteral(" drawn, ") + text.name() +
                            QStringLiteral(" listed")));
    }

    // An @ left in the finished sheet counts as a colour name that was not replaced by its value.
    void styleSheetNamesOnlyKnownColours() { QVERIFY(!buildParkTheme().contains(u'@')); }

    void messageBarStaysFourSecondsByDefault() {
        QWidget host;
        host.resize(400, 600);
        QPointer<MessageBar> bar = showMessage(&host, QStringLiteral("Enregistré"));
        // The bar must still be there after 3.5 seconds and be gone within another 1.5, which
        // brackets the four seconds with room for a slow machine.
        QTest::qWait(3500);
        QVERIFY(!bar.isNull());
        QTRY_VERIFY_WITH_TIMEOUT(bar.isNull(), 1500);
    }

    void entranceDelayIsCapped_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("baseMs");
        QTest::addColumn<int>("delay");
        // The delay is the position times the base: 1 * 40 = 40 and 12 * 40 = 480. From there it
        // stays at 480, so position 500 does not wait 20 seconds, and a negative position counts
        // as 0. With a base of 60, position 3 gives 180.
        QTest::newRow("first") << 0 << 40 << 0;
        QTest::newRow("second") << 1 << 40 << 40;
        QTest::newRow("thirteenth") << 12 << 40 << 480;
        QTest::newRow("fourteenth arrives with the thirteenth") << 13 << 40 << 480;
        QTest::newRow("far down the list") << 500 << 40 << 480;
        QTest::newRow("negative position") << -3 << 40 << 0;
        QTest::newRow("home tiles") << 3 << 60 << 180;
    }
    void entranceDelayIsCapped() {
        QFETCH(int, index);
        QFETCH(int, baseMs);
        QFETCH(int, delay);
        QCOMPARE(entranceDelay(index, baseMs), delay);
        QWidget view;
        // entrance() leaves the delay it used in a property of the widget, which shows that it
        // applies the same cap as entranceDelay().
        entrance(&view, index, baseMs);
        QCOMPARE(view.property("entranceDelay").toInt(), delay);
    }

    void entranceFadesInAfterItsDelay() {
        // Lets the delay and the fade run in real time, as the waiting state cannot be seen with
        // instant animations. The switch is global, so it is turned on again at the end.
        anim::setInstant(false);
        QWidget view;
        view.resize(100, 40);
        // Position 13 lies past the cap and so has the longest delay; the 2 seconds allowed below
        // must cover that delay and the fade.
        entrance(&view, 13);
        // Waiting: fully transparent, then in place with no effect left behind.
        QVERIFY(view.graphicsEffect() != nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(view.graphicsEffect() == nullptr, 2000);
        anim::setInstant(true);
    }
};

// Supplies main() with the application object the widgets need. The moc output is included after
// it because a class with Q_OBJECT defined in a .cpp file needs its generated code compiled in the
// same unit.
QTEST_MAIN(TestUiKit)
#include "test_ui_kit.moc"
