/*
 * Builds a heading line from an upper-cased text and an optional widget beside it, and stacks such
 * a heading over a body in a column. Both the constructor and the setter turn the text to
 * capitals, and reading it back asks the label, so callers should not expect the string they
 * passed in.
 */
#include "ui/section_label.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "ui/elided_label.h"
#include "ui/tambelio_theme.h"
#include "ui/text_style.h"

namespace tambelio {

SectionLabel::SectionLabel(const QString& text, QWidget* trailing, QWidget* parent)
    : QWidget(parent), m_text(new ElidedLabel(text.toUpper())), m_trailing(trailing) {
    m_text->setObjectName(QStringLiteral("section-text"));
    setTextStyle(m_text, 12, QFont::ExtraBold, QColor::fromRgb(colors::kNeutralText));
    // Read back after setTextStyle, so the spacing is added to the size and weight set there.
    QFont font = m_text->font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    m_text->setFont(font);
    // Ignored stops a long title from demanding its full width, so it gives way to the trailing
    // widget and the page.
    m_text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(m_text, 1);
    if (trailing != nullptr) {
        row->addWidget(trailing, 0, Qt::AlignVCenter);
    }
}

QString SectionLabel::text() const {
    return m_text->text();
}

void SectionLabel::setText(const QString& text) {
    m_text->setText(text.toUpper());
}

void addTitledSection(QVBoxLayout* column, const QString& title, QWidget* body) {
    column->addWidget(new SectionLabel(title));
    column->addSpacing(8);
    column->addWidget(body);
}

}  // namespace tambelio
