/*
 * Lays out one card in the constructor from the takings it is handed, and keeps no copy of them.
 * Rows appear in the order of the vector, as nothing here sorts or sums. There is no way to change
 * the figures afterwards, so new takings need a new widget. Qt parents own everything created
 * here.
 */
#include "app/guard_split.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "core/text_format.h"
#include "ui/card_frame.h"
#include "ui/empty_state.h"
#include "ui/icons.h"
#include "ui/tambelio_theme.h"
#include "ui/text_style.h"

namespace tambelio {

namespace {

// The key becomes the object name, so the labels of different rows share names and a lookup by
// name has to start from one row.
QLabel* styled(const QString& text, int px, QFont::Weight weight, QRgb color, QWidget* parent,
               const QString& key) {
    auto* label = new QLabel(text, parent);
    setTextStyle(label, px, weight, QColor::fromRgb(color));
    label->setObjectName(key);
    return label;
}

}  // namespace

GuardSplit::GuardSplit(const std::vector<GuardTakings>& lines, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("guard-split"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    QFrame* card = cardFrame(this);
    column->addWidget(card);
    auto* rows = new QVBoxLayout(card);
    // The card is still drawn when there are no lines, with wider vertical margins around the
    // notice.
    if (lines.empty()) {
        card->setObjectName(QStringLiteral("guard-split-empty"));
        rows->setContentsMargins(16, 20, 16, 20);
        rows->addWidget(new EmptyState(icons::kGroup, QStringLiteral("Pas encore d'entrées"),
                                       std::nullopt, card));
        return;
    }
    card->setObjectName(QStringLiteral("guard-split-card"));
    rows->setContentsMargins(16, 12, 16, 12);
    rows->setSpacing(10);
    bool first = true;
    for (const GuardTakings& line : lines) {
        // The divider goes before each row but the first, so three lines get two dividers and none
        // hangs below the last.
        if (!first) {
            rows->addWidget(divider(card));
        }
        first = false;
        auto* row = new QWidget(card);
        row->setObjectName(QStringLiteral("guard-line"));
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(12);
        auto* names = new QVBoxLayout;
        names->setSpacing(2);
        // Stays from before accounts were named carry no name.
        const QString name = line.name.isEmpty() ? QStringLiteral("Sans nom") : line.name;
        names->addWidget(
            styled(name, 15, QFont::Bold, colors::kInk, row, QStringLiteral("guard-name")));
        names->addWidget(styled(formatEntryCount(line.entries), 13, QFont::Medium,
                                colors::kNeutralText, row, QStringLiteral("guard-count")));
        // The stretch of 1 gives the names all spare width, which pushes the amount to the right
        // edge.
        layout->addLayout(names, 1);
        layout->addWidget(styled(formatMoney(line.amount, QStringLiteral("FCFA")), 15, QFont::Bold,
                                 colors::kBrandNavy, row, QStringLiteral("guard-amount")));
        rows->addWidget(row);
    }
}

}  // namespace tambelio
