/*
 * Finds licence plates in free text and rewrites them in a spaced display form. The text is
 * reduced to upper-case words, noise words are removed, and runs of neighbouring words are joined
 * and tried against each format. A backtracking search then splits the joined text into the groups
 * of the format without letting a group cross a word boundary. Each run keeps its best format, and
 * the candidates come out by descending score, so that manual entry simply takes the first.
 */
#include "plaque/plate_parser.h"

#include <algorithm>

namespace tambelio {

namespace {

constexpr int kMaxWindowWords = 4;
// The standard formats are 6 to 9 characters long when joined, prefix included, so these bounds
// only spare useless attempts. A format outside 5 to 11 would never be tried.
constexpr int kMinJoinedLength = 5;
constexpr int kMaxJoinedLength = 11;
constexpr double kBaseScore = 0.70;
constexpr double kOneWordPerGroupBonus = 0.05;

// Words that never belong to a plate: country, makes, garage stickers.
const QStringList& noiseWords() {
    // Words are compared exactly after normalization, so entries must be in unaccented capitals.
    // Only whole words count: "BF11" is not noise.
    static const QStringList kWords = {
        QStringLiteral("BURKINA"), QStringLiteral("FASO"),   QStringLiteral("BF"),
        QStringLiteral("BFA"),     QStringLiteral("RBF"),    QStringLiteral("MOTO"),
        QStringLiteral("YAMAHA"),  QStringLiteral("HONDA"),  QStringLiteral("SUZUKI"),
        QStringLiteral("TVS"),     QStringLiteral("BAJAJ"),  QStringLiteral("APSONIC"),
        QStringLiteral("SANILI"),  QStringLiteral("HAOJUE"), QStringLiteral("JAKARTA"),
        QStringLiteral("KTM"),     QStringLiteral("POLICE"), QStringLiteral("TEL"),
        QStringLiteral("WWW"),     QStringLiteral("COM"),    QStringLiteral("GARAGE")};
    return kWords;
}

// Knows capitals only, so the text must be upper-cased first.
char32_t foldAccent(char32_t c) {
    switch (c) {
        case U'À':
        case U'Â':
        case U'Ä':
            return U'A';
        case U'É':
        case U'È':
        case U'Ê':
        case U'Ë':
            return U'E';
        case U'Î':
        case U'Ï':
            return U'I';
        case U'Ô':
        case U'Ö':
            return U'O';
        case U'Ù':
        case U'Û':
        case U'Ü':
            return U'U';
        case U'Ç':
            return U'C';
        default:
            return c;
    }
}

// The three signs stay inside their word instead of splitting it, but no group accepts them, so a
// group containing one does not match.
bool kept(char32_t c) {
    return (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9') || c == U'|' || c == U'!' ||
           c == U'$';
}

bool fits(QStringView piece, PlateSlot slot) {
    for (QChar c : piece) {
        const bool ok =
            slot == PlateSlot::digit ? (c >= u'0' && c <= u'9') : (c >= u'A' && c <= u'Z');
        if (!ok) {
            return false;
        }
    }
    return true;
}

struct Assignment {
    QStringList pieces;
    int corrections = 0;
};

// Depth-first: the current group tries its lengths shortest first; a group never spans a
// word boundary (a cut strictly inside the piece).
std::optional<Assignment> assign(QStringView text, qsizetype position,
                                 const std::vector<PlateGroup>& groups, std::size_t groupIndex,
                                 const std::vector<qsizetype>& cuts) {
    // All groups are filled; this is a match only if no character is left over.
    if (groupIndex == groups.size()) {
        return position == text.size() ? std::optional<Assignment>(Assignment{}) : std::nullopt;
    }
    const PlateGroup& group = groups[groupIndex];
    std::optional<Assignment> best;
    // For "11AB2345" as 2 digits, 1 to 2 letters, 3 to 4 digits: "A" fails because "B" is no
    // digit, then "AB" is tried; "234" leaves a "5" over, and "2345" completes the match.
    for (int length = group.minLength; length <= group.maxLength; ++length) {
        const qsizetype end = position + length;
        if (end > text.size()) {
            break;
        }
        const bool spansWords = std::any_of(
            cuts.begin(), cuts.end(), [&](qsizetype cut) { return cut > position && cut < end; });
        if (spansWords) {
            continue;
        }
        const QStringView piece = text.mid(position, length);
        // Characters are taken as they are: no look-alike is substituted.
        if (!fits(piece, group.slot)) {
            continue;
        }
        auto rest = assign(text, end, groups, groupIndex + 1, cuts);
        if (!rest) {
            continue;
        }
        // The recursion returns from the last group to the first, so prepending puts the pieces in
        // reading order.
        rest->pieces.prepend(piece.toString());
        // On equal corrections the first reading stays, the one with the shorter early group:
        // "CD123456" gives "CD 12 3456", while "CD 123 456" keeps its own split because of the
        // word boundary.
        if (!best || rest->corrections < best->corrections) {
            best = std::move(rest);
        }
    }
    return best;
}

struct FormatMatch {
    QString text;
    double score;
    int corrections;
};

std::optional<FormatMatch> matchFormat(const QString& joined, const QStringList& tokens,
                                       const PlateFormat& format) {
    QStringView rest(joined);
    qsizetype offset = 0;
    if (format.prefix) {
        if (!joined.startsWith(*format.prefix)) {
            return std::nullopt;
        }
        offset = format.prefix->size();
        rest = rest.mid(offset);
    }
    // Word boundaries are counted from the end of the prefix, as the groups are. For "CD 12 345"
    // the running sums are 2 and 4, less an offset of 2: position 0 is the end of the prefix and
    // needs no cut, and 2 separates the two groups.
    std::vector<qsizetype> cuts;
    qsizetype sum = 0;
    for (qsizetype i = 0; i + 1 < tokens.size(); ++i) {
        sum += tokens[i].size();
        const qsizetype position = sum - offset;
        if (position < 0) {
            return std::nullopt;  // a word boundary inside the prefix
        }
        if (position > 0) {
            cuts.push_back(position);
        }
    }
    const auto assignment = assign(rest, 0, format.groups, 0, cuts);
    if (!assignment) {
        return std::nullopt;
    }
    const auto expectedWords =
        static_cast<qsizetype>(format.groups.size()) + (format.prefix ? 1 : 0);
    // "11 AB 2345" has one word per group and scores 0.75; "11AB2345" is a single word and scores
    // 0.70. A prefix counts as a word of its own.
    const double score =
        kBaseScore + (tokens.size() == expectedWords ? kOneWordPerGroupBonus : 0.0);
    QStringList parts;
    if (format.prefix) {
        parts << *format.prefix;
    }
    parts << assignment->pieces;
    return FormatMatch{parts.join(u' '), score, assignment->corrections};
}

}  // namespace

PlateParser::PlateParser(std::vector<PlateFormat> formats) : m_formats(std::move(formats)) {
}

std::vector<PlateFormat> PlateParser::standardFormats() {
    using S = PlateSlot;
    // Prefixes must be in capitals without spaces, because they are compared with joined,
    // normalized text.
    return {
        {QStringLiteral("BF standard"),
         {{S::digit, 2, 2}, {S::letter, 1, 2}, {S::digit, 3, 4}},
         std::nullopt},
        {QStringLiteral("BF 3 lettres"),
         {{S::digit, 2, 2}, {S::letter, 3, 3}, {S::digit, 3, 4}},
         std::nullopt},
        {QStringLiteral("Diplomatique CD"),
         {{S::digit, 2, 3}, {S::digit, 3, 4}},
         QStringLiteral("CD")},
        {QStringLiteral("Consulaire CC"),
         {{S::digit, 2, 3}, {S::digit, 3, 4}},
         QStringLiteral("CC")},
    };
}

QString PlateParser::normalize(QStringView text) {
    const QString upper = text.toString().toUpper();
    QString cleaned;
    cleaned.reserve(upper.size());
    // A space is written only when another kept character follows, so runs of separators shrink to
    // one space and none is left at either end: " 11-ab.2345 " becomes "11 AB 2345".
    bool pendingSpace = false;
    // Unit by unit: every character kept or folded lies in the basic plane, so a character
    // outside it (a surrogate pair) or a lone surrogate becomes a space either way.
    for (const QChar unit : upper) {
        const char32_t c = foldAccent(unit.unicode());
        if (kept(c)) {
            if (pendingSpace && !cleaned.isEmpty()) {
                cleaned += u' ';
            }
            pendingSpace = false;
            cleaned += QChar(static_cast<char16_t>(c));
        } else {
            pendingSpace = true;
        }
    }
    return cleaned;
}

QStringList PlateParser::tokensWithoutNoise(const QString& normalized) {
    QStringList tokens;
    if (normalized.isEmpty()) {
        return tokens;
    }
    for (const QString& word : normalized.split(u' ', Qt::SkipEmptyParts)) {
        // Dropping a word makes its neighbours adjacent, so "11 AB BF 2345" can still be read as
        // one plate.
        if (!noiseWords().contains(word)) {
            tokens << word;
        }
    }
    return tokens;
}

std::vector<PlateCandidate> PlateParser::matchTokens(const QStringList& tokens) const {
    std::vector<PlateCandidate> result;
    // Every word can start a plate, and each start tries windows of one word up to the limit.
    // Overlapping windows can each add a candidate, and a plate written twice appears twice.
    for (qsizetype start = 0; start < tokens.size(); ++start) {
        QString joined;
        for (int length = 1; length <= kMaxWindowWords && start + length <= tokens.size();
             ++length) {
            joined += tokens[start + length - 1];
            // A window that is too short must not end the loop, since the next word may bring it
            // into range.
            if (joined.size() < kMinJoinedLength || joined.size() > kMaxJoinedLength) {
                continue;
            }
            const QStringList window = tokens.mid(start, length);
            std::optional<FormatMatch> best;
            const PlateFormat* bestFormat = nullptr;
            for (const PlateFormat& format : m_formats) {
                auto match = matchFormat(joined, window, format);
                if (!match) {
                    continue;
                }
                // On a tie the earlier format of the table stays.
                if (!best || match->corrections < best->corrections ||
                    (match->corrections == best->corrections && match->score > best->score)) {
                    best = std::move(match);
                    bestFormat = &format;
                }
            }
            if (best) {
                result.push_back({best->text, bestFormat->name, best->score, best->corrections});
            }
        }
    }
    // The stable sort keeps equal scores in the order they were found: by first word, then by
    // fewer words.
    std::stable_sort(
        result.begin(), result.end(),
        [](const PlateCandidate& a, const PlateCandidate& b) { return a.score > b.score; });
    return result;
}

std::vector<PlateCandidate> PlateParser::candidates(QStringView text) const {
    return matchTokens(tokensWithoutNoise(normalize(text)));
}

// Words around the plate do not prevent a match: "moto 11-ab-2345" gives "11 AB 2345". Nothing is
// returned when no window matches, as for empty text.
std::optional<QString> PlateParser::formatManualEntry(QStringView text) const {
    const auto found = candidates(text);
    if (found.empty()) {
        return std::nullopt;
    }
    return found.front().text;
}

}  // namespace tambelio
