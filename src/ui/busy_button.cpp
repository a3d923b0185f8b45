/*
 * Fills a button with child widgets in one centred row and hands back the two that the caller
 * swaps, the icon and the spinner.
 */
#include "ui/busy_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "ui/icons.h"
#include "ui/spinner.h"

namespace tambelio {

BusyButtonParts fillBusyButton(QPushButton* button, const QString& key, const QString& text,
                               char16_t iconCodePoint, const QColor& spinnerColor) {
    button->setObjectName(key);
    button->setCursor(Qt::PointingHandCursor);
    // The button's own text is not set here, so this name is what gives a screen reader the words.
    button->setAccessibleName(text);
    auto* icon = new QLabel(glyph(iconCodePoint));
    icon->setObjectName(key + QStringLiteral("-icon"));
    icon->setFont(iconFont(20));
    auto* spinner = new Spinner(spinnerColor);
    spinner->setObjectName(key + QStringLiteral("-spinner"));
    spinner->setFixedSize(20, 20);
    // A hidden widget takes no room in the row, so no gap is left between icon and caption.
    spinner->hide();
    auto* caption = new QLabel(text);
    caption->setObjectName(key + QStringLiteral("-text"));
    QFont font = caption->font();
    font.setPixelSize(15);
    font.setWeight(QFont::Bold);
    caption->setFont(font);
    // The layout makes the button the parent of the three pieces, so they are deleted with it.
    auto* row = new QHBoxLayout(button);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(10);
    row->addStretch(1);
    row->addWidget(icon);
    row->addWidget(spinner);
    row->addWidget(caption);
    row->addStretch(1);
    for (QWidget* part : {static_cast<QWidget*>(icon), static_cast<QWidget*>(spinner),
                          static_cast<QWidget*>(caption)}) {
        part->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    }
    return {icon, spinner};
}

}  // namespace tambelio
