/*
 * Draws a two-tone focus ring over a widget, as a child overlay made on demand. Showing a ring
 * first resolves which widget carries it, then finds or creates the overlay there; the overlay
 * paints itself and follows its parent's size. No table of rings is kept: a ring is found again as
 * a direct child, and the host, radius and opt-in are dynamic properties.
 */
#include "ui/focus_ring.h"

#include <QAbstractButton>
#include <QEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>

#include "ui/pressable_scale.h"
#include "ui/tambelio_theme.h"

namespace tambelio {

namespace {
constexpr qreal kBand = 2.0;  // the amber band
constexpr qreal kLine = 1.5;  // the dark line inside it
constexpr qreal kGap = 1.0;   // between the widget's edge and the band
constexpr qreal kButtonRadius = 12.0;
const char* const kHost = "focusRingHost";

// The widget the ring is drawn over: the host row when one was set, else the widget itself.
QWidget* ringHost(const QWidget* widget) {
    // Without the property the cast gives null and the widget carries its own ring, as it does
    // when the stored host is not its ancestor.
    auto* host = qobject_cast<QWidget*>(widget->property(kHost).value<QObject*>());
    // An ancestor lives as long as the widget: the pointer cannot dangle.
    return host != nullptr && host->isAncestorOf(widget) ? host : const_cast<QWidget*>(widget);
}

FocusRing* ringOf(const QWidget* widget) {
    // Searching deeper could return the ring of a button nested inside a host row.
    return widget->findChild<FocusRing*>(QString(), Qt::FindDirectChildrenOnly);
}

}  // namespace

void paintFocusRing(QPainter& painter, const QRectF& bounds, qreal radius) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    // A pen is centred on its path: inset by 1 + 2 / 2 = 2, the band covers 1 to 3 pixels from the
    // edge. Taking the same inset off the radius keeps the corners parallel, so 12 becomes 10.
    const qreal band = kGap + kBand / 2;
    painter.setPen(QPen(QColor::fromRgb(colors::kAmber), kBand));
    painter.drawRoundedRect(bounds.adjusted(band, band, -band, -band), std::max(2.0, radius - band),
                            std::max(2.0, radius - band));
    // The line begins where the band ends: inset by 1 + 2 + 0.75 = 3.75, it covers 3 to 4.5.
    const qreal line = kGap + kBand + kLine / 2;
    painter.setPen(QPen(QColor::fromRgb(colors::kBrandDark), kLine));
    painter.drawRoundedRect(bounds.adjusted(line, line, -line, -line), std::max(1.0, radius - line),
                            std::max(1.0, radius - line));
    painter.restore();
}

bool wearsFocusRing(const QWidget* widget) {
    // A property that is set decides both ways, so false takes the ring off a button.
    const QVariant marked = widget->property("focusRing");
    if (marked.isValid()) {
        return marked.toBool();
    }
    return qobject_cast<const QAbstractButton*>(widget) != nullptr ||
           qobject_cast<const PressableScale*>(widget) != nullptr;
}

qreal focusRingRadius(const QWidget* widget) {
    const QVariant radius = widget->property("focusRadius");
    if (radius.isValid()) {
        return radius.toReal();
    }
    const bool round =
        (qobject_cast<const QToolButton*>(widget) != nullptr &&
         widget->property("iconButton").toBool()) ||
        (qobject_cast<const QPushButton*>(widget) != nullptr && widget->property("chip").toBool());
    if (round) {
        return std::min(widget->width(), widget->height()) / 2.0;
    }
    return kButtonRadius;
}

void setFocusRingHost(QWidget* widget, QWidget* row) {
    widget->setProperty(kHost, QVariant::fromValue<QObject*>(row));
}

bool hasVisibleFocusRing(const QWidget* widget) {
    const FocusRing* ring = widget != nullptr ? ringOf(ringHost(widget)) : nullptr;
    return ring != nullptr && ring->isVisible();
}

void setFocusRingShown(QWidget* focused, bool shown) {
    QWidget* widget = ringHost(focused);
    FocusRing* ring = ringOf(widget);
    if (ring == nullptr) {
        // Hiding a ring that was never shown creates nothing.
        if (!shown) {
            return;
        }
        ring = new FocusRing(widget);
    }
    if (shown) {
        // A new ring has no useful geometry yet, since its filter only hears later resizes.
        ring->setGeometry(widget->rect());
        ring->raise();
    }
    ring->setVisible(shown);
}

FocusRing::FocusRing(QWidget* target) : QWidget(target) {
    setObjectName(QStringLiteral("focus-ring"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    // An explicit hide keeps the ring from appearing together with its parent.
    hide();
    target->installEventFilter(this);
}

void FocusRing::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The radius is read at each paint from the parent, which is the host row when there is one.
    paintFocusRing(painter, rect(), focusRingRadius(parentWidget()));
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace tambelio
