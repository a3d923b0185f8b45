/*
 * A push button that pins itself to the bottom-right corner of its page without a layout: it
 * filters the page's events and works out its geometry again from its size hint when the page
 * changes.
 */
#include "ui/floating_button.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>

#include "ui/icons.h"
#include "ui/tambelio_theme.h"

namespace tambelio {

namespace {
constexpr int kMargin = 16;
}  // namespace

FloatingButton::FloatingButton(char16_t icon, const QString& text, const QString& key,
                               QWidget* page)
    : QPushButton(text, page) {
    setObjectName(key);
    setProperty("variant", QStringLiteral("amber"));
    setProperty("floating", true);
    setCursor(Qt::PointingHandCursor);
    setIcon(glyphIcon(icon, QColor::fromRgb(colors::kBrandDark)));
    setIconSize(QSize(22, 22));
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(18);
    shadow->setOffset(0, 4);
    shadow->setColor(QColor(0, 0, 0, 70));
    setGraphicsEffect(shadow);
    // The page is used without a check, so it must not be null.
    page->installEventFilter(this);
    place();
    raise();
}

bool FloatingButton::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent() && (event->type() == QEvent::Resize || event->type() == QEvent::Show ||
                                event->type() == QEvent::LayoutRequest)) {
        place();
    }
    // The page's event is only observed here, so the page still handles it.
    return QPushButton::eventFilter(watched, event);
}

void FloatingButton::place() {
    const auto* page = parentWidget();
    const QSize size = sizeHint();
    // On a page 400 wide, a button 120 wide starts at 400 - 16 - 120 = 264.
    setGeometry(page->width() - kMargin - size.width(), page->height() - kMargin - size.height(),
                size.width(), size.height());
    // Siblings created since the last placing would otherwise cover the button.
    raise();
}

}  // namespace tambelio
