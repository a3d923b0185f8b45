#pragma once

#include <QRectF>
#include <QWidget>

class QPainter;

namespace tambelio {

// The one focus ring of the application: an amber band with a thin dark line inside it, so
// that it shows on white, navy, amber and green surfaces alike. Drawn inside `bounds`, whose
// corners are rounded by `radius`.
void paintFocusRing(QPainter& painter, const QRectF& bounds, qreal radius);

// Whether `widget` wears the ring when the keyboard brings the focus to it: buttons, check
// boxes, pressable tiles, and widgets marked with the "focusRing" property. Text fields and
// lists show their focus in their own way.
bool wearsFocusRing(const QWidget* widget);

// The corner radius a widget's ring follows: its "focusRadius" property when set, half the
// height of round icon buttons and chips, else the radius of the theme's buttons.
qreal focusRingRadius(const QWidget* widget);

// Lets `row`, an ancestor of `widget`, wear the ring of `widget`: a check box rings its whole
// option row.
void setFocusRingHost(QWidget* widget, QWidget* row);

// Whether the ring of `widget` is drawn (over it, or over its host row).
bool hasVisibleFocusRing(const QWidget* widget);
// Shows or hides the ring of `widget`; the ring is created the first time it shows.
void setFocusRingShown(QWidget* widget, bool shown);

// The ring as a child drawn over its widget, following its size; never takes a click.
class FocusRing : public QWidget {
    Q_OBJECT
public:
    explicit FocusRing(QWidget* target);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace tambelio
