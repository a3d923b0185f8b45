/*
 * Pins down how PlateParser turns free text into plates: the text is cleaned, cut into windows of
 * neighbouring words, and each window is tried against the plate formats, giving scored
 * candidates. Most tests go through the shared parser() with the standard formats and look at
 * candidates() and formatManualEntry() side by side. Tests of a single rule build a parser around
 * one format, so that no other format can produce the result.
 */
#include <QtTest>

#include "plaque/plate_parser.h"

using namespace tambelio;

namespace {

// Built on the first call and kept for the whole run. It is handed out as const, so a test cannot
// alter the formats another one relies on.
const PlateParser& parser() {
    static const PlateParser standard(PlateParser::standardFormats());
    return standard;
}

// Keeps the order of the candidates, which several tests compare.
QStringList texts(const std::vector<PlateCandidate>& candidates) {
    QStringList out;
    for (const auto& c : candidates) {
        out << c.text;
    }
    return out;
}

}  // namespace

class TestPlateParser : public QObject {
    Q_OBJECT

private slots:
    void normalizeCleansText_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        // Signs turn into spaces, runs of spaces shrink to one, the ends are trimmed and letters
        // go to upper case.
        QTest::newRow("dashes and dots") << "  11-ab.2345 "
                                         << "11 AB 2345";
        QTest::newRow("listed accents folded") << "éàçôü îëâö"
                                               << "EACOU IEAO";
        // Ñ is not folded to N but splits the word in two, which can change which plate is read;
        // manualEntry has such a case.
        QTest::newRow("unlisted accent is a space") << "AÑB"
                                                    << "A B";
        QTest::newRow("three signs survive") << "a|b!c$d"
                                             << "A|B!C$D";
        QTest::newRow("line breaks and tabs") << "11\nAB\t\t2345\r\n"
                                              << "11 AB 2345";
        // The car takes two UTF-16 units, yet a single space must come out.
        QTest::newRow("outside the basic plane") << QString::fromUtf8("11🚗AB") << "11 AB";
        QTest::newRow("lone surrogate") << QString(QChar(0xD800)) + "AB"
                                        << "AB";
        // Of these signs the exclamation mark alone is kept, so text without a letter or digit can
        // still clean to something not empty.
        QTest::newRow("punctuation only") << "--- ... !?"
                                          << "!";
        QTest::newRow("empty") << ""
                               << "";
    }

    void normalizeCleansText() {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(PlateParser::normalize(input), expected);
    }

    // Expected plate, format and score of the best candidate. With the standard formats, spaced
    // words score 0.75 and the same plate run together 0.70.
    void manualEntry_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("plate");  // empty: no candidate
        QTest::addColumn<QString>("format");
        QTest::addColumn<double>("score");
        QTest::newRow("spaced lower case") << "11 ab 2345"
                                           << "11 AB 2345"
                                           << "BF standard" << 0.75;
        QTest::newRow("dashes") << "11-AB-2345"
                                << "11 AB 2345"
                                << "BF standard" << 0.75;
        QTest::newRow("one word") << "11AB2345"
                                  << "11 AB 2345"
                                  << "BF standard" << 0.70;
        QTest::newRow("one letter") << "11 a 234"
                                    << "11 A 234"
                                    << "BF standard" << 0.75;
        // Three letters do not fit "BF standard", so the format name tells which rule matched.
        QTest::newRow("three letters") << "11 abc 234"
                                       << "11 ABC 234"
                                       << "BF 3 lettres" << 0.75;
        QTest::newRow("diplomatic") << "CD 123 4567"
                                    << "CD 123 4567"
                                    << "Diplomatique CD" << 0.75;
        QTest::newRow("consular") << "cc-12-345"
                                  << "CC 12 345"
                                  << "Consulaire CC" << 0.75;
        // Without its space this would start with CD, but a prefix cut by a word boundary is not
        // recognised.
        QTest::newRow("boundary inside the prefix") << "C D1234567"
                                                    << ""
                                                    << "" << 0.0;
        // The country's name is dropped before the windows are formed; the score stays at 0.75, as
        // if it had not been there.
        QTest::newRow("country words dropped") << "BURKINA FASO 11 AB 2345"
                                               << "11 AB 2345"
                                               << "BF standard" << 0.75;
        QTest::newRow("makes and stickers dropped") << "moto YAMAHA 11 AB 2345 garage tel"
                                                    << "11 AB 2345"
                                                    << "BF standard" << 0.75;
        QTest::newRow("listed accent folded") << "11 ÉÀ 2345"
                                              << "11 EA 2345"
                                              << "BF standard" << 0.75;
        // Cleaned to "11 A 2345", which is a valid plate with one letter: the result is shorter
        // than what was typed, not refused.
        QTest::newRow("unlisted accent is a space") << "11 AÑ 2345"
                                                    << "11 A 2345"
                                                    << "BF standard" << 0.75;
        // The bar survives cleaning, so "11|AB" stays one word and is neither digits nor letters
        // throughout.
        QTest::newRow("bar inside the first word") << "11|AB 2345"
                                                   << ""
                                                   << "" << 0.0;
        QTest::newRow("digit where a letter goes") << "11 A1 2345"
                                                   << ""
                                                   << "" << 0.0;
        QTest::newRow("letter where a digit goes") << "1A AB 2345"
                                                   << ""
                                                   << "" << 0.0;
        // A group of the plate has to lie within one word: "1 1" is not joined into 11.
        QTest::newRow("first group split in two words") << "1 1 AB 2345"
                                                        << ""
                                                        << "" << 0.0;
        QTest::newRow("empty") << ""
                               << ""
                               << "" << 0.0;
        QTest::newRow("spaces") << "     "
                                << ""
                                << "" << 0.0;
        QTest::newRow("punctuation") << "-.-,;"
                                     << ""
                                     << "" << 0.0;
        QTest::newRow("noise only") << "BURKINA FASO MOTO HONDA"
                                    << ""
                                    << "" << 0.0;
    }

    void manualEntry() {
        QFETCH(QString, input);
        QFETCH(QString, plate);
        QFETCH(QString, format);
        QFETCH(double, score);
        const auto candidates = parser().candidates(input);
        const auto entry = parser().formatManualEntry(input);
        // An empty `plate` marks a refused input, and then both calls have to agree: no candidate
        // and no entry.
        if (plate.isEmpty()) {
            QVERIFY2(candidates.empty(), qPrintable(texts(candidates).join(u',')));
            QVERIFY(!entry.has_value());
            return;
        }
        QVERIFY(!candidates.empty());
        // The manual entry must be the text of the first candidate, so the order of the candidates
        // decides what is stored.
        QCOMPARE(*entry, plate);
        QCOMPARE(candidates.front().text, plate);
        QCOMPARE(candidates.front().format, format);
        QCOMPARE(candidates.front().score, score);
        // No character was replaced to make the text fit; the rows with a digit in place of a
        // letter show that such text is refused instead.
        QCOMPARE(candidates.front().corrections, 0);
    }

    // On equal scores the order in the text decides, so the plate written first is the one
    // formatManualEntry() returns.
    void twoPlatesOfEqualScoreKeepTextOrder() {
        const auto candidates = parser().candidates(u"11 AB 2345 22 CD 6789");
        QCOMPARE(texts(candidates), (QStringList{"11 AB 2345", "22 CD 6789"}));
        QCOMPARE(candidates[0].score, candidates[1].score);
        QCOMPARE(*parser().formatManualEntry(u"11 AB 2345 22 CD 6789"),
                 QStringLiteral("11 AB 2345"));
    }

    void higherScoreWinsOverEarlierWindow() {
        // The run-together form comes first in the text but scores lower than the spaced one.
        const auto candidates = parser().candidates(u"22CD6789 11 AB 2345");
        QCOMPARE(candidates.front().text, QStringLiteral("11 AB 2345"));
        QCOMPARE(candidates.front().score, 0.75);
        // The 0.70 candidate is not discarded but placed after the better one.
        QCOMPARE(candidates.back().text, QStringLiteral("22 CD 6789"));
    }

    void prefixMustStartTheWindow() {
        // Taken by its position: the diplomatic format must stay third in standardFormats() for
        // this test to mean anything.
        const PlateParser diplomaticOnly({PlateParser::standardFormats()[2]});
        // CD stands second here and in the middle of a word on the next line. With "1 CD 123 4567"
        // a window can start at the second word, so the leading 1 is left out and the plate is
        // found.
        QVERIFY(diplomaticOnly.candidates(u"12 CD 1234").empty());
        QVERIFY(diplomaticOnly.candidates(u"1CD1234567").empty());
        QCOMPARE(texts(diplomaticOnly.candidates(u"1 CD 123 4567")), QStringList{"CD 123 4567"});
    }

    void windowsOfFiveToElevenCharacters_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("tried");
        QTest::newRow("4") << "1234" << false;
        QTest::newRow("5") << "12345" << true;
        QTest::newRow("11") << "12345678901" << true;
        QTest::newRow("12") << "123456789012" << false;
    }

    void windowsOfFiveToElevenCharacters() {
        QFETCH(QString, input);
        QFETCH(bool, tried);
        // One group of any length: only the window rules decide.
        const PlateParser anyDigits(
            {{QStringLiteral("chiffres"), {{PlateSlot::digit, 1, 12}}, std::nullopt}});
        // The format takes 1 to 12 digits, so it would accept both 4 and 12; their refusal can
        // come from the window limits alone.
        QCOMPARE(!anyDigits.candidates(input).empty(), tried);
    }

    // digits(n) gives n groups of one or two digits. In the last case "1 2 3 4567" has to fill
    // five groups: with four words, 4567 becomes 45 and 67; with three, 4, 5 and 67; with two,
    // four single digits. The word 4567 alone is under five characters and is not tried.
    void atMostFourWordsPerWindow() {
        const auto digits = [](int n) {
            return std::vector<PlateGroup>(static_cast<std::size_t>(n), {PlateSlot::digit, 1, 2});
        };
        const PlateParser four({{QStringLiteral("quatre"), digits(4), std::nullopt}});
        QCOMPARE(texts(four.candidates(u"1 2 3 45")), QStringList{"1 2 3 45"});
        const PlateParser five({{QStringLiteral("cinq"), digits(5), std::nullopt}});
        // Five words hold the five digits needed, but a window stops at four words, and four of
        // these have just four characters.
        QVERIFY(five.candidates(u"1 2 3 4 5").empty());
        // Windows of four, three and two words, in visiting order.
        QCOMPARE(texts(five.candidates(u"1 2 3 4567")),
                 (QStringList{"1 2 3 45 67", "2 3 4 5 67", "3 4 5 6 7"}));
    }

    void firstGroupTakesTheShortestLengthThatFits() {
        // "12" then letters, then four digits: the letter group could take one or two.
        const auto c = parser().candidates(u"12AB3456");
        // With one letter the digits would have to start at B, which fails, so the letter group
        // grows to two.
        QCOMPARE(c.front().text, QStringLiteral("12 AB 3456"));
        // Several groups inside one word, a group per word elsewhere.
        QCOMPARE(*parser().formatManualEntry(u"12AB 3456"), QStringLiteral("12 AB 3456"));
    }

    void candidateText() {
        const PlateCandidate c{QStringLiteral("11 AB 2345"), QStringLiteral("BF standard"), 0.75,
                               0};
        // Plate, format, score and number of corrections, in the order of the struct's fields.
        QCOMPARE(c.toString(),
                 QStringLiteral("PlateCandidate(11 AB 2345, BF standard, score=0.75, corr=0)"));
    }

    // Long or odd text, where the exact plate does not matter: an entry may be missing but not
    // empty, and the cleaned text stays within three times the input's length.
    void anyTextIsSafe_data() {
        QTest::addColumn<QString>("input");
        QTest::newRow("10,000 characters") << QString(10000, u'A');
        // Three words repeated a thousand times, 11,000 characters, with the same plate in every
        // repeat.
        QTest::newRow("10,000 words") << QStringLiteral("11 AB 2345 ").repeated(1000);
        // The space after \x7f ends the escape; without it the digits 11 would be read as part of
        // the hex number.
        QTest::newRow("controls") << QString::fromLatin1("\x01\x02\x1b@\x7f 11 AB 2345");
        // The low half comes before the high one, so the two do not form a character.
        QTest::newRow("unpaired surrogates")
            << QString(QChar(0xDC00)) + QString(QChar(0xD800)) + "11 AB 2345";
        QTest::newRow("non-BMP") << QString::fromUtf8("𝟏𝟏 𝐀𝐁 𝟐𝟑𝟒𝟓");
    }

    void anyTextIsSafe() {
        QFETCH(QString, input);
        const auto entry = parser().formatManualEntry(input);
        if (entry) {
            QVERIFY(!entry->isEmpty());
        }
        QVERIFY(PlateParser::normalize(input).size() <= input.size() * 3);
    }
};

// Runs without a GUI application, so these tests need no display.
QTEST_GUILESS_MAIN(TestPlateParser)
#include "test_plate_parser.moc"
