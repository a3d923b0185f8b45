/*
 * Styles text widgets through their own font and palette; styledLabel builds on setTextStyle,
 * which ends in setTextColor.
 */
#include "ui/text_style.h"

#include <QLabel>
#include <QWidget>

namespace tambelio {

void setTextColor(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    // Sets the active, inactive and disabled groups alike. A style sheet colour rule matching the
    // widget still wins.
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

void setTextStyle(QWidget* widget, int pixelSize, QFont::Weight weight, const QColor& color) {
    QFont font = widget->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    widget->setFont(font);
    setTextColor(widget, color);
}

QLabel* styledLabel(const QString& text, int pixelSize, QFont::Weight weight, const QColor& color,
                    QWidget* parent, const QString& key) {
    auto* label = new QLabel(text, parent);
    setTextStyle(label, pixelSize, weight, color);
    if (!key.isEmpty()) {
        label->setObjectName(key);
    }
    return label;
}

QLabel* wrapped(QLabel* label) {
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    // Ignored drops the width hint, so long text cannot push the column wider.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

}  // namespace tambelio
