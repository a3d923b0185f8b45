#include "app/guard_split.h"

#include <QFrame>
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

GuardSplit::GuardSplit(const std::vector<GuardTakings>& lines, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("guard-split"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    QFrame* card = cardFrame(this);
    column->addWidget(card);
    auto* rows = new QVBoxLayout(card);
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
        names->addWidget(styledLabel(name, 15, QFont::Bold, QColor::fromRgb(colors::kInk), row,
                                     QStringLiteral("guard-name")));
        names->addWidget(styledLabel(formatEntryCount(line.entries), 13, QFont::Medium,
                                     QColor::fromRgb(colors::kNeutralText), row,
                                     QStringLiteral("guard-count")));
        layout->addLayout(names, 1);
        layout->addWidget(styledLabel(formatMoney(line.amount, QStringLiteral("FCFA")), 15,
                                      QFont::Bold, QColor::fromRgb(colors::kBrandNavy), row,
                                      QStringLiteral("guard-amount")));
        rows->addWidget(row);
    }
}

}  // namespace tambelio
