#include "ui/dropdown.h"

#include <QPainter>
#include <QSignalBlocker>
#include <QStyleOptionComboBox>
#include <QStyledItemDelegate>

#include "ui/icons.h"
#include "ui/tambelio_theme.h"

namespace tambelio {

namespace {
constexpr int kArrowSize = 20;
constexpr int kArrowRoom = 30;
}  // namespace

Dropdown::Dropdown(QWidget* parent) : QComboBox(parent) {
    setProperty("dropdown", true);
    setCursor(Qt::PointingHandCursor);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(6);
    // Its rows take the theme's look (height, rounded highlight), not the platform menu's.
    setItemDelegate(new QStyledItemDelegate(this));
    connect(this, &QComboBox::activated, this,
            [this](int index) { emit chosen(itemData(index).toString()); });
}

void Dropdown::setItems(const std::vector<Item>& items) {
    const QString kept = value();
    const QSignalBlocker quiet(this);
    clear();
    for (const auto& [key, text] : items) {
        addItem(text, key);
    }
    const int index = findData(kept);
    setCurrentIndex(index >= 0 ? index : 0);
}

void Dropdown::setValue(const QString& key) {
    const int index = findData(key);
    if (index >= 0) {
        const QSignalBlocker quiet(this);
        setCurrentIndex(index);
    }
}

QString Dropdown::value() const {
    return currentData().toString();
}

void Dropdown::paintEvent(QPaintEvent* event) {
    // The box and its text come from the style sheet, which leaves room on the right; the
    // arrow is the icon font's, as everywhere else.
    QComboBox::paintEvent(event);
    QPainter painter(this);
    const QRect arrow(width() - kArrowRoom, 0, kArrowRoom - 8, height());
    painter.setFont(iconFont(kArrowSize));
    painter.setPen(isEnabled() ? QColor::fromRgb(colors::kNeutralText) : QColor(0x9C, 0xA3, 0xAF));
    painter.drawText(arrow, Qt::AlignCenter, glyph(icons::kArrowDropDown));
}

}  // namespace tambelio
