#pragma once

#include <QWidget>

class QPainter;

namespace tambelio {

// "Présent" in green while the vehicle is inside, "Sorti" in grey once it left, on a pill of
// the same colour, faint.
class StatusPill : public QWidget {
    Q_OBJECT
public:
    explicit StatusPill(bool inside, QWidget* parent = nullptr);

    bool inside() const { return m_inside; }
    void setInside(bool inside);
    QString text() const { return textFor(m_inside); }
    QColor color() const { return colorFor(m_inside); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The drawing itself, shared with the lists that paint rows without a widget per row.
    static QString textFor(bool inside);
    static QColor colorFor(bool inside);
    static QFont pillFont(const QFont& base);
    static QSize sizeFor(const QFont& font, bool inside);
    static void paint(QPainter& painter, const QRect& box, const QFont& font, bool inside);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_inside;
    QFont m_font;
};

}  // namespace tambelio
