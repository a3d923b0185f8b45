/*
 * Lays out an upper-case heading that takes the spare width of its row, with an optional widget
 * after it.
 */
#include "app/section_label.h"

#include <QHBoxLayout>

#include "app/elided_label.h"
#include "app/tambelio_theme.h"

namespace tambelio {

SectionLabel::SectionLabel(const QString& text, QWidget* trailing, QWidget* parent)
    : QWidget(parent), m_text(new ElidedLabel(text.toUpper())), m_trailing(trailing) {
    m_text->setObjectName(QStringLiteral("section-text"));
    QFont font = m_text->font();
    font.setPixelSize(12);
    font.setWeight(QFont::ExtraBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    m_text->setFont(font);
    QPalette palette = m_text->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgb(colors::kNeutral));
    m_text->setPalette(palette);
    // Ignoring the text's own width lets the row squeeze a long heading instead of being widened
    // by it.
    m_text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(m_text, 1);
    if (trailing != nullptr) {
        row->addWidget(trailing, 0, Qt::AlignVCenter);
    }
}

// The text was upper-cased on construction, so "Total" comes back as "TOTAL".
QString SectionLabel::text() const {
    return m_text->text();
}

}  // namespace tambelio
