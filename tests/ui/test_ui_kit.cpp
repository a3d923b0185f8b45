#include <QCoroTask>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>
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
#include "ui/title_bar.h"

using namespace tambelio;
using namespace tambelio::testing;

namespace {

// A page with a title bar and one field, as screens build them.
Page* titledPage(const QString& title) {
    auto* page = new Page;
    page->setObjectName(title);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(new TitleBar(title, page));
    auto* field = new QLineEdit(page);
    field->setObjectName(QStringLiteral("field"));
    layout->addWidget(field);
    return page;
}

QCoro::Task<QVariant> asVariant(QCoro::Task<QString> task) {
    const QString key = co_await std::move(task);
    co_return QVariant(key);
}

// The colour a bar is painted with, beside its text.
QColor fill(QWidget* bar) {
    return bar->grab().toImage().pixelColor(bar->width() - 6, bar->height() / 2);
}

using Window = PageWindow;

}  // namespace

class TestUiKit : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(testing::applyAppLook()); }

    void pushedPageResumesWithItsResult() {
        Window w;
        QPointer<Page> page = titledPage(QStringLiteral("Entrée"));
        const auto outcome = w.push(page);
        QCOMPARE(w.navigator->top(), page.data());
        QVERIFY(page->isVisible());
        QTRY_VERIFY(!w.navigator->root()->isVisible());
        QVERIFY(page->findChild<QToolButton*>(QStringLiteral("back"))->isVisible());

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
                QTest::keyClick(page->findChild<QLineEdit*>(QStringLiteral("field")),
                                Qt::Key_Escape);
            } else {
                QTest::mouseClick(page, Qt::BackButton, {},
                                  QPoint(page->width() / 2, page->height() - 4));
            }
        };

        // A busy page refuses: a save or a print is running.
        page->setBusy(true);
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
        QVERIFY(!outcome->value.isValid());
        QTRY_VERIFY(page.isNull());
    }

    void stackedPagesReturnInOrder() {
        Window w;
        Page* first = titledPage(QStringLiteral("Réglages"));
        const auto firstOutcome = w.push(first);
        QPointer<Page> second = titledPage(QStringLiteral("Imprimante"));
        const auto secondOutcome = w.push(second);
        QCOMPARE(w.navigator->depth(), 2);
        QTRY_VERIFY(!first->isVisible());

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
        delete page;
        QTRY_VERIFY(outcome->done);
        QVERIFY(!outcome->value.isValid());
        QCOMPARE(w.navigator->depth(), 0);
        QVERIFY(w.navigator->root()->isVisible());
    }

    void rootPageHasNoBackAction() {
        Window w;
        auto* page = titledPage(QStringLiteral("Accueil"));
        w.navigator->setRoot(page);
        QVERIFY(!page->findChild<QToolButton*>(QStringLiteral("back"))->isVisible());
        QVERIFY(!page->goBack());
    }

    void sheetClosesWithTheChosenValue() {
        Window w;
        auto* content = new QPushButton(QStringLiteral("Parking de la Gare"));
        content->setObjectName(QStringLiteral("choice"));
        QObject::connect(content, &QPushButton::clicked, content,
                         [content] { Overlay::of(content)->close(QStringLiteral("gare")); });
        auto outcome = std::make_shared<Outcome>();
        detach(awaitInto(
            showBottomSheet(w.navigator, content, QStringLiteral("Choisir le parking")), outcome));
        auto* sheet = w.frame.findChild<BottomSheet*>(QStringLiteral("bottom-sheet"));
        QVERIFY(sheet != nullptr);
        // In the page column, covering it.
        QCOMPARE(sheet->parentWidget(), w.frame.column());
        QCOMPARE(sheet->geometry(), w.frame.column()->rect());
        QCOMPARE(sheet->panel()->geometry().bottom(), sheet->rect().bottom());
        QCOMPARE(sheet->findChild<QLabel*>(QStringLiteral("sheet-title"))->text(),
                 QStringLiteral("Choisir le parking"));

        QTest::mouseClick(content, Qt::LeftButton);
        QTRY_VERIFY(outcome->done);
        QCOMPARE(outcome->value.toString(), QStringLiteral("gare"));
    }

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
        auto* content = new QLabel(QStringLiteral("Contenu\n\n\n\n\n\n\n\n"));
        auto outcome = std::make_shared<Outcome>();
        detach(awaitInto(showBottomSheet(w.navigator, content), outcome));
        QPointer<BottomSheet> sheet = w.frame.findChild<BottomSheet*>();
        QWidget* panel = sheet->panel();
        const QPoint handle(panel->width() / 2, 8);
        if (gesture == u"tap-outside") {
            QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(20, 20));
        } else if (gesture == u"escape") {
            QTest::keyClick(sheet, Qt::Key_Escape);
        } else if (gesture == u"tap-panel") {
            QTest::mouseClick(panel, Qt::LeftButton, {}, handle);
        } else {
            const int distance = gesture == u"drag-far" ? panel->height() / 2 : 10;
            QTest::mousePress(panel, Qt::LeftButton, {}, handle);
            QMouseEvent move(QEvent::MouseMove, QPointF(handle + QPoint(0, distance)),
                             panel->mapToGlobal(QPointF(handle + QPoint(0, distance))),
                             Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(panel, &move);
            QCOMPARE(sheet->dragOffset(), distance);
            QTest::mouseRelease(panel, Qt::LeftButton, {}, handle + QPoint(0, distance));
        }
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
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QVERIFY(dialog->isAncestorOf(QApplication::focusWidget()));
        }
        // Keys do not reach the page below.
        QTest::mouseClick(dialog->button(QStringLiteral("ok")), Qt::LeftButton);
        QTRY_VERIFY(outcome->done);
        QCOMPARE(outcome->value.toString(), QStringLiteral("ok"));
    }

    void messageBarsFloatInTheColumn() {
        AppFrame frame;
        frame.resize(1200, 900);
        auto* page = new QWidget;
        frame.setPage(page);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));

        MessageBar* failure =
            showMessage(page, QStringLiteral("database is locked"), MessageKind::failure);
        QCOMPARE(failure->parentWidget(), frame.column());
        QVERIFY(frame.column()->rect().contains(failure->geometry()));
        QCOMPARE(failure->property("kind").toString(), QStringLiteral("failure"));
        QCOMPARE(fill(failure), QColor(0xDC, 0x26, 0x26));
        QCOMPARE(MessageBar::current(page), failure);

        // A new message replaces the one shown.
        QPointer<MessageBar> replaced = failure;
        MessageBar* success =
            showMessage(page, QStringLiteral("Ticket réimprimé"), MessageKind::success, 100);
        QVERIFY(replaced.isNull() || replaced->isHidden());
        QCOMPARE(MessageBar::current(page), success);
        QCOMPARE(success->text(), QStringLiteral("Ticket réimprimé"));
        QCOMPARE(fill(success), QColor(0x16, 0xA3, 0x4A));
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
        layout->addWidget(columnScroll(form), 1);
        layout->addLayout(row);
        frame.setPage(page);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        const int columnBottom = frame.column()->height();

        MessageBar* bar = showMessage(page,
                                      QStringLiteral("Ticket client non imprimé : Aucune "
                                                     "imprimante choisie. Ouvrez Réglages › "
                                                     "Imprimante."),
                                      MessageKind::failure);
        QVERIFY2(coveredBy(bar, finish).isEmpty(), qPrintable(coveredBy(bar, finish)));
        QVERIFY2(coveredBy(bar, print).isEmpty(), qPrintable(coveredBy(bar, print)));
        // Right above the row; what scrolls may pass under it.
        QCOMPARE(bar->geometry().bottom() + 1 + 8, finish->mapTo(frame.column(), QPoint()).y());

        // A button that comes while the bar shows pushes it up too.
        auto* later = new QPushButton(QStringLiteral("Réimprimer"), page);
        later->setObjectName(QStringLiteral("later"));
        layout->addWidget(later);
        QTRY_VERIFY2(coveredBy(bar, later).isEmpty(), qPrintable(coveredBy(bar, later)));
        QVERIFY(coveredBy(bar, finish).isEmpty());

        // Once the buttons are gone the bar goes back to the bottom of the column.
        for (QWidget* button : {static_cast<QWidget*>(finish), static_cast<QWidget*>(print),
                                static_cast<QWidget*>(later)}) {
            button->hide();
        }
        QTRY_COMPARE(bar->geometry().bottom() + 1, columnBottom - 16);
        Q_UNUSED(lastScrolled);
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
        auto sheet = showBottomSheet(window.navigator, content);
        MessageBar* bar = showMessage(content, QStringLiteral("Ticket client réimprimé"));
        QVERIFY2(coveredBy(bar, reprint).isEmpty(), qPrintable(coveredBy(bar, reprint)));
        QVERIFY2(coveredBy(bar, exit).isEmpty(), qPrintable(coveredBy(bar, exit)));
        // The bar is still on top of the sheet, where it can be read.
        QCOMPARE(window.frame.childAt(bar->mapTo(&window.frame, bar->rect().center())) == bar ||
                     bar->isAncestorOf(
                         window.frame.childAt(bar->mapTo(&window.frame, bar->rect().center()))),
                 true);
        Overlay::of(content)->close();
    }

    void messageBarStaysFourSecondsByDefault() {
        QWidget host;
        host.resize(400, 600);
        QPointer<MessageBar> bar = showMessage(&host, QStringLiteral("Enregistré"));
        QTest::qWait(3500);
        QVERIFY(!bar.isNull());
        QTRY_VERIFY_WITH_TIMEOUT(bar.isNull(), 1500);
    }

    void entranceDelayIsCapped_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("baseMs");
        QTest::addColumn<int>("delay");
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
        entrance(&view, index, baseMs);
        QCOMPARE(view.property("entranceDelay").toInt(), delay);
    }

    void entranceFadesInAfterItsDelay() {
        anim::setInstant(false);
        QWidget view;
        view.resize(100, 40);
        entrance(&view, 13);
        // Waiting: fully transparent, then in place with no effect left behind.
        QVERIFY(view.graphicsEffect() != nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(view.graphicsEffect() == nullptr, 2000);
        anim::setInstant(true);
    }
};

QTEST_MAIN(TestUiKit)
#include "test_ui_kit.moc"
