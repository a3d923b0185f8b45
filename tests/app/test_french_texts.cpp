// Every text the program can show, read through the rules of written French: each literal of the
// sources, and what each screen shows once counts, amounts and names are filled in.
#include <QAbstractItemView>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMetaProperty>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocumentFragment>
#include <QtTest>

#include "app/app_frame.h"
#include "app/app_root.h"
#include "app/main_shell.h"
#include "backup/backup_service.h"
#include "support/app_fixture.h"
#include "support/app_look.h"
#include "ui/page.h"
#include "ui/page_navigator.h"

using namespace tambelio;
using namespace tambelio::testing;

namespace {

// A match of `pattern` is the fault itself, not the good form, so a text passes when no pattern
// matches it.
struct Rule {
    QRegularExpression pattern;
    const char* name;
};

// These rules hold for any piece of French, even one whose `%1` is not yet filled in. The spacing
// rule wants white space or the end of the text after the mark, so " %1" passes while "sortie ?"
// does not. Elision needs the little word to stand alone: in "code en" the "de" follows a letter
// and is left alone.
const QList<Rule>& typographyRules() {
    static const QList<Rule> rules{
        {QRegularExpression(QStringLiteral(" [:?!;%](\\s|$)")),
         "ordinary space before : ? ! ; or %"},
        {QRegularExpression(QStringLiteral("«(?!\u00A0)")), "« without a no-break space after it"},
        {QRegularExpression(QStringLiteral("(?<!\u00A0)»")),
         "» without a no-break space before it"},
        // "de Awa", "le écran": h and y are left alone, they do not always elide.
        {QRegularExpression(
             QStringLiteral("(?<![\\w-])(de|le|la|que|ne|je|me|se) [aeiouàâéèêëîïôû]"),
             QRegularExpression::CaseInsensitiveOption),
         "missing elision"},
    };
    return rules;
}

const QList<Rule>& filledInRules() {
    static const QList<Rule> rules{
        // 0 and 1 take the singular; these words end in s in both.
        {QRegularExpression(QStringLiteral("(?<![\\d\u202F\u00A0.,])[01] "
                                           "(?!(?:mois|fois|mars|sur|sous|sans|dans|plus|pas)\\b)"
                                           "\\p{Ll}+s\\b")),
         "plural after 0 or 1"},
        {QRegularExpression(QStringLiteral("\\d{4,}\\s?F(CFA)?\\b")), "amount without groups"},
    };
    return rules;
}

// Gives at most one line per rule, for the first place where it matches: a text with two missing
// elisions is reported once. An empty list means no rule was broken.
QStringList faults(const QString& text, const QList<Rule>& rules) {
    QStringList out;
    for (const Rule& rule : rules) {
        const QRegularExpressionMatch m = rule.pattern.match(text);
        if (m.hasMatch()) {
            out << QStringLiteral("%1 at « %2 »").arg(QLatin1String(rule.name), m.captured());
        }
    }
    return out;
}

// Every rule broken by each of `texts`, one line each, without repeats.
QStringList faultsIn(const QStringList& texts) {
    QStringList found;
    for (const QString& text : texts) {
        // Both sets are joined here because texts read from a screen already hold their figures.
        for (const QString& fault : faults(text, typographyRules() + filledInRules())) {
            // The two-argument `arg` fills both places in one pass, so a "%2" inside the text
            // itself is not replaced by the fault.
            found << QStringLiteral("\"%1\": %2").arg(text, fault);
        }
    }
    // The same label can be read on many screens, as each reading takes the whole frame again.
    found.removeDuplicates();
    return found;
}

// Queries and placeholders are not French.
bool isSql(const QString& text) {
    // A query such as "WHERE id = ?" ends in an ordinary space and a question mark, which the
    // spacing rule would report. The keywords are matched in capitals only, so French words in
    // small letters are not taken for SQL.
    static const QRegularExpression sql(
        QStringLiteral("[=<>] \\?|\\?\\d|, \\?\\)|\\b(SELECT|INSERT|UPDATE|DELETE|WHERE|FROM|LIMIT|"
                       "ORDER BY|VALUES|PRAGMA|CREATE|LIKE)\\b"));
    return sql.match(text).hasMatch();
}

// One quoted piece of a source. `place` is "file:line", ready to be put in front of a fault.
struct Literal {
    QString place;
    QString text;
};

// The string literals of one C++ source, comments and character literals skipped; the escapes
// that texts use are decoded.
QList<Literal> literalsOf(const QString& file, const QString& source) {
    // A scanner of one pass over the characters. Each branch leaves `i` on the last character it
    // consumed, and the loop's own step moves past it. It relies on source that compiles, where
    // what is opened is also closed. Neighbouring literals that the compiler would join come out
    // as separate entries.
    QList<Literal> out;
    int line = 1;
    const qsizetype n = source.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = source[i];
        if (c == u'\n') {
            ++line;
        } else if (source.mid(i, 2) == u"//") {
            // Stops just before the line's end, so that the next round sees the newline and counts
            // it. With no newline left, `indexOf` gives -1, `i` becomes -2 and the scan ends.
            i = source.indexOf(u'\n', i) - 1;
            if (i < 0) {
                break;
            }
        } else if (source.mid(i, 2) == u"/*") {
            const qsizetype end = source.indexOf(QStringLiteral("*/"), i);
            // The comment is jumped over in one step, so its newlines have to be counted here or
            // later places would be too low.
            line += static_cast<int>(source.mid(i, end - i).count(u'\n'));
            // A quote after a digit is a separator, as in 1'000, and opens nothing. Real character
            // literals must be skipped whole, since one that holds a double quote would otherwise
            // seem to start a string.
            i = end + 1;
        } else if (c == u'\'' && !(i > 0 && source[i - 1].isDigit())) {
            for (++i; source[i] != u'\''; ++i) {
                // Steps over the escaped character, so that an escaped quote does not end the
                // literal.
                i += source[i] == u'\\' ? 1 : 0;
            }
        } else if (c == u'"' && i > 0 && source[i - 1] == u'R') {
            // A raw string holds no French: style sheets and JSON.
            const QString delimiter = source.mid(i + 1, source.indexOf(u'(', i) - i - 1);
            const qsizetype end = source.indexOf(u')' + delimiter + u'"', i);
            line += static_cast<int>(source.mid(i, end - i).count(u'\n'));
            // Lands on the closing quote: past the parenthesis at `end`, then the delimiter, which
            // may be empty.
            i = end + delimiter.size() + 1;
        } else if (c == u'"') {
            QString text;
            for (++i; source[i] != u'"'; ++i) {
                if (source[i] != u'\\') {
                    text += source[i];
                    continue;
                }
                const QChar escaped = source[++i];
                if (escaped == u'u') {
                    text += QChar(source.mid(i + 1, 4).toUShort(nullptr, 16));
                    i += 4;
                } else {
                    // An escaped quote or backslash stands for itself.
                    text += escaped == u'n' ? QChar(u'\n') : escaped;
                }
            }
            out.append({file + u':' + QString::number(line), text});
        }
    }
    return out;
}

// Reads the program's own folders and not the tests, whose faulty samples would otherwise be
// reported.
QList<Literal> sourceLiterals() {
    QList<Literal> out;
    for (const char* folder : {"/src", "/host"}) {
        QDirIterator it(QLatin1String(TAMBELIO_SOURCE_DIR) + QLatin1String(folder),
                        {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (file.open(QIODevice::ReadOnly)) {
                // `sizeof` counts the literal's closing zero, which here makes up for the slash
                // after the folder: with "/work/app", 9 characters, 10 are dropped from
                // "/work/app/src/a.cpp" and "src/a.cpp" is left.
                out += literalsOf(file.fileName().mid(sizeof(TAMBELIO_SOURCE_DIR)),
                                  QString::fromUtf8(file.readAll()));
            }
        }
    }
    return out;
}

// Every text a widget under `root` holds: its text properties, the rows of its lists.
QStringList textsUnder(QWidget* root) {
    // Text properties that serve the program and are not read by the user.
    static const QStringList notShown{QStringLiteral("objectName"), QStringLiteral("styleSheet"),
                                      QStringLiteral("windowFilePath"),
                                      QStringLiteral("inputMask")};
    QStringList out;
    auto add = [&out](const QString& text) {
        if (!text.trimmed().isEmpty()) {
            // Markup is turned into plain text first, so the rules see the words as shown and not
            // tags or entities.
            out << (Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText()
                                              : text);
        }
    };
    // Goes down through all levels and takes hidden widgets too; `root` is not among its own
    // children and is added by hand.
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* w : widgets) {
        const QMetaObject* meta = w->metaObject();
        // Counting from 0 includes inherited properties, so tool tips and window titles are read
        // along with a widget's own texts.
        for (int i = 0; i < meta->propertyCount(); ++i) {
            const QMetaProperty p = meta->property(i);
            if (p.typeId() == QMetaType::QString && !notShown.contains(QLatin1String(p.name()))) {
                add(p.read(w).toString());
            }
        }
        const auto* view = qobject_cast<QAbstractItemView*>(w);
        const QAbstractItemModel* model = view != nullptr ? view->model() : nullptr;
        // The null test sits in the loop's condition, so widgets that are not views, and views
        // without a model, give no rows.
        for (int row = 0; model != nullptr && row < model->rowCount(); ++row) {
            for (int column = 0; column < model->columnCount(); ++column) {
                // Covers the standard roles and the first 32 custom ones, 0 to 287. A row's texts
                // may be given to a delegate through custom roles and appear in no widget
                // property. A text under a later role would not be read.
                for (int role = 0; role < Qt::UserRole + 32; ++role) {
                    const QVariant value = model->index(row, column).data(role);
                    if (value.typeId() == QMetaType::QString) {
                        add(value.toString());
                    }
                }
            }
        }
    }
    return out;
}

// An administrator's day so far: prices in thousands, one stay inside, one gone, and a guard
// whose name starts with a vowel.
struct Day {
    // Members are destroyed in reverse order, so the frame goes before the fixture whose
    // controller its page was given.
    AppFixture app;
    QTemporaryDir backupFolder;
    std::unique_ptr<BackupService> backups;
    AppFrame frame;
    // Grows with each `read()`; the rules are applied once, at the end of the walk.
    QStringList shown;
    AppUser guard;

    Day() {
        // Set before anything is stored, since the backup made below is expected on screen with
        // this very time, 17:00.
        app.clock.set(at("2025-03-14T17:00:00.000"));
        const AppUser admin = app.installed(QStringLiteral("Gare Routière"));
        guard = app.addUser(QStringLiteral("Émile"), QStringLiteral("5678"), UserRole::gardien);
        const Parking parking = *app.controller->activeParking();
        PriceMap prices = parking.prices;
        prices.set(VehicleType::voiture, 1500);
        prices.set(VehicleType::tricycle, 12000);
        // The prices must be saved before the stays are entered: `enter` copies the active
        // parking's price into each one.
        app.controller->saveParking(
            parking.copyWith(parking.name, prices, 50, parking.allowEmptyPlate, parking.vehicles));
        enter(QStringLiteral("GRA-000001"), VehicleType::voiture, "2025-03-14T08:00:00.000");
        const std::int64_t gone =
            enter(QStringLiteral("GRA-000002"), VehicleType::tricycle, "2025-03-14T09:00:00.000");
        app.auth->login(admin, QStringLiteral("1234"));
        // Leaves the first stay inside and the second gone, so both states have something to show.
        app.controller->sessions()->markExited(gone, at("2025-03-14T10:00:00.000"));
        app.controller->changed();
        // One copy of the day, for the backups' page.
        backups = std::make_unique<BackupService>(
            *app.data.store, app.clock.clock(),
            BackupService::Options{app.data.path(), backupFolder.path()});
        app.controller->setBackups(backups.get());
        // Blocks until the copy is finished, so the backups' page has one to list.
        QCoro::waitFor(backups->backUpNow());
        frame.resize(1366, 698);
        frame.setPage(new AppRoot(*app.controller));
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
    }
    ~Day() {
        // The page is taken away while the controller still exists, and the short wait lets the
        // event loop handle deferred deletions.
        frame.setPage(nullptr);
        QTest::qWait(20);
    }

    // Needs an active parking with a price for `type`, as both are dereferenced unchecked. Returns
    // the new row's id, which `markExited` takes.
    std::int64_t enter(const QString& ticket, VehicleType type, const char* when) {
        ParkingSession s;
        s.ticketNumber = ticket;
        s.vehicleType = type;
        s.enteredAt = at(when);
        s.enteredBy = QStringLiteral("Émile");
        s.price = *app.controller->activeParking()->prices.get(type);
        return app.controller->sessions()->save(s);
    }

    QWidget* find(const QString& name) const { return visibleChild(&frame, name); }
    PageNavigator* navigator() const { return frame.findChild<PageNavigator*>(); }
    MainShell* shell() const { return frame.findChild<MainShell*>(); }

    void read() {
        // Gives queued updates and layouts time to settle before the texts are taken.
        QTest::qWait(60);
        shown += textsUnder(&frame);
    }

    // Opens what `key` opens, reads it and closes it again.
    void visit(const QString& key) {
        QWidget* opener = find(key);
        QVERIFY2(opener != nullptr, qPrintable(key));
        QTest::mouseClick(opener, Qt::LeftButton);
        // Counts on starting with no page open: depth 1 is the page just opened. Waiting for 0 at
        // the end leaves the next visit the same start.
        QTRY_VERIFY2(navigator()->depth() == 1, qPrintable(key));
        read();
        navigator()->top()->finish();
        QTRY_COMPARE(navigator()->depth(), 0);
    }
};

}  // namespace

// The rules are used in two ways: on the literals of the sources, which covers texts no screen
// shows here, and on running screens, which covers what counts and amounts do to them. The sample
// tests in between keep the rules themselves honest.
class TestFrenchTexts : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(applyAppLook()); }

    void everyLiteralOfTheSources() {
        const QList<Literal> literals = sourceLiterals();
        // Without this floor, a wrong source folder would give no literals and therefore no
        // faults.
        QVERIFY2(literals.size() > 1000, "the sources were not found");
        QStringList found;
        for (const Literal& literal : literals) {
            if (isSql(literal.text)) {
                continue;
            }
            // The rules on figures are left out, because a literal such as "%1 entrées" has no
            // count yet.
            for (const QString& fault : faults(literal.text, typographyRules())) {
                found << literal.place + QStringLiteral(": ") + fault;
            }
        }
        QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
    }

    // The rules themselves, on texts the program once showed.
    void rulesCatchPastFaults_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("plural") << QStringLiteral("1 entrées");
        QTest::newRow("zero") << QStringLiteral("Votre service · 0 sorties");
        QTest::newRow("ungrouped") << QStringLiteral("GRB-000001-C · 1000 FCFA");
        QTest::newRow("elision") << QStringLiteral("PIN de Awa Diallo");
        QTest::newRow("colon") << QStringLiteral("Dernière : jamais synchronisé");
        QTest::newRow("question") << QStringLiteral("Valider la sortie ?");
        QTest::newRow("quotes") << QStringLiteral("Aucun résultat pour « XYZ »");
    }
    void rulesCatchPastFaults() {
        QFETCH(QString, text);
        // One fault is enough; « XYZ » with ordinary spaces breaks two rules, one for each
        // quotation mark.
        QVERIFY(!faults(text, typographyRules() + filledInRules()).isEmpty());
    }

    void rulesLeaveGoodFrenchAlone_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("counts") << QStringLiteral("1 entrée · 0 sortie · 10 entrées · 21 sorties");
        QTest::newRow("grouped") << QStringLiteral("1\u202F000 FCFA · 10\u202F000 entrées");
        QTest::newRow("invariable") << QStringLiteral("1 mois · 1 fois · le 1 mars");
        QTest::newRow("no-break") << QStringLiteral("Valider\u00A0? «\u00A0XYZ\u00A0»\u00A0: ok");
        // "Yopougon" and "Hamdallaye" begin with the two letters that the elision rule leaves out.
        QTest::newRow("elided") << QStringLiteral("PIN d'Awa · de Yopougon · de Hamdallaye");
        QTest::newRow("time") << QStringLiteral("08:30 · https://api.github.com");
    }
    void rulesLeaveGoodFrenchAlone() {
        QFETCH(QString, text);
        QCOMPARE(faults(text, typographyRules() + filledInRules()), QStringList());
    }

    // Home, each entry page, a looked-up ticket, every tab and every settings page, as an
    // administrator; then the sign-in screen.
    void everyScreenFilledIn() {
        Day day;
        QTRY_VERIFY(day.shell() != nullptr);
        day.read();
        for (const char* type :
             {"vehicle-moto", "vehicle-voiture", "vehicle-tricycle", "vehicle-velo"}) {
            day.visit(QLatin1String(type));
        }
        QTest::mouseClick(day.find(QStringLiteral("open-scan")), Qt::LeftButton);
        QTRY_VERIFY(day.find(QStringLiteral("scan-field")) != nullptr);
        auto* field = qobject_cast<QLineEdit*>(day.find(QStringLiteral("scan-field")));
        QVERIFY(field != nullptr);
        typeText(field, QStringLiteral("GRA-000001"));
        // Return looks the ticket up. This stay is still inside, so the button to validate its
        // exit appears.
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_VERIFY(day.find(QStringLiteral("scan-validate")) != nullptr);
        day.read();
        day.navigator()->top()->finish();
        QTRY_COMPARE(day.navigator()->depth(), 0);

        // Starts at 1 because the first tab was read when the shell appeared. The loop leaves the
        // last tab selected, and the settings entries opened next are looked up there.
        for (int tab = 1; tab < static_cast<int>(day.shell()->tabs().size()); ++tab) {
            day.shell()->selectTab(tab);
            day.read();
        }
        for (const char* key : {"open-prices", "open-parkings", "open-users", "open-sync",
                                "open-printer", "open-pin", "open-remote", "open-backups"}) {
            day.visit(QLatin1String(key));
        }
        QTest::mouseClick(day.find(QStringLiteral("settings-logout")), Qt::LeftButton);
        QTRY_COMPARE(day.frame.findChild<AppRoot*>()->currentKey(), QStringLiteral("login"));
        day.read();

        // The guard's tabs, and the summary of the shift when the guard signs out.
        QVERIFY(day.app.auth->login(day.guard, QStringLiteral("5678")));
        QTRY_VERIFY(day.shell() != nullptr);
        // Starts at 0 this time: nothing has been read since the guard signed in.
        for (int tab = 0; tab < static_cast<int>(day.shell()->tabs().size()); ++tab) {
            day.shell()->selectTab(tab);
            day.read();
        }
        QTest::mouseClick(day.find(QStringLiteral("settings-logout")), Qt::LeftButton);
        QTRY_VERIFY(day.find(QStringLiteral("shift-summary")) != nullptr);
        day.read();

        // A walk that read next to nothing would pass the rules too, hence a minimum here and the
        // known figures below.
        QVERIFY2(day.shown.size() > 300, qPrintable(QString::number(day.shown.size())));
        // The walk reached the filled-in figures.
        QVERIFY(day.shown.contains(QStringLiteral("1\u202F500 FCFA")));
        QVERIFY(!day.shown.filter(QStringLiteral("Votre service\u00A0: ")).isEmpty());
        QVERIFY(day.shown.contains(QStringLiteral("Dernière\u00A0: 14/03/2025 17:00")));
        QVERIFY(!day.shown.filter(QStringLiteral(" · 2 séjours")).isEmpty());
        const QStringList found = faultsIn(day.shown);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
    }

    // The wizard's steps, before anything is set up.
    void setupWizard() {
        // `installed()` is not called, so the root opens on the wizard.
        AppFixture app;
        AppFrame frame;
        frame.resize(1366, 698);
        frame.setPage(new AppRoot(*app.controller));
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QStringList shown = textsUnder(&frame);
        QVERIFY(shown.size() > 5);
        const QStringList found = faultsIn(shown);
        // Done before the last check, because a failing `QVERIFY2` returns at once and would skip
        // it.
        frame.setPage(nullptr);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
    }
};

QTEST_MAIN(TestFrenchTexts)
#include "test_french_texts.moc"
