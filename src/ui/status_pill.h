#pragma once

#include <QWidget>

namespace tambelio {

// "Présent" in green while the vehicle is inside, "Sorti" in grey once it left, on a pill of
// the same colour, faint.
class StatusPill : public QWidget {
    Q_OBJECT
public:
    explicit StatusPill(bool inside, QWidget* parent = nullptr);

    bool inside() const { return m_inside; }
    void setInside(bool inside);
    QString text() const;
    QColor color() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_inside;
    QFont m_font;
};

}  // namespace tambelio
