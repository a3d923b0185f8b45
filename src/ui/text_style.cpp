#include "ui/text_style.h"

#include <QWidget>

namespace tambelio {

void setTextColor(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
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

}  // namespace tambelio
