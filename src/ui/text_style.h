#pragma once

#include <QColor>
#include <QFont>

#include <QString>

class QLabel;
class QWidget;

namespace tambelio {

// Text colours of the shared elements live in their palettes, not in the style sheet, so
// that each element keeps its own colour whatever page it sits on.
void setTextColor(QWidget* widget, const QColor& color);
// Size, weight and colour of a text widget in one call.
void setTextStyle(QWidget* widget, int pixelSize, QFont::Weight weight, const QColor& color);
// A label with that style, and `key` as its element key when given.
QLabel* styledLabel(const QString& text, int pixelSize, QFont::Weight weight, const QColor& color,
                    QWidget* parent = nullptr, const QString& key = {});
// `label` as plain text that wraps to the width its column gives it and never widens the column.
QLabel* wrapped(QLabel* label);

}  // namespace tambelio
