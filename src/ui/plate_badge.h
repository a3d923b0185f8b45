#pragma once

#include <QWidget>

class QPainter;

namespace tambelio {

// A licence plate: the text in black heavy capitals on a small white plate with a thin dark
// border and a faint shadow. Given less width than it asks for, the text is cut with an
// ellipsis.
class PlateBadge : public QWidget {
    Q_OBJECT
public:
    explicit PlateBadge(const QString& text, qreal size = 14, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    qreal size() const { return m_size; }
    // The text as drawn at the current width.
    QString displayedText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The drawing itself, shared with the lists that paint plates without a widget per row.
    // `font` comes from plateFont(), `caps` is the text in capitals.
    static QFont plateFont(const QFont& base, qreal size);
    static QSize sizeFor(const QFont& font, const QString& caps, qreal size);
    // Room for an ellipsis alone.
    static QSize minimumSizeFor(const QFont& font, qreal size);
    static QString elidedFor(const QFont& font, const QString& caps, qreal size, int width);
    static void paint(QPainter& painter, const QRect& box, const QFont& font, const QString& caps,
                      qreal size);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QString m_caps;
    qreal m_size;
    QFont m_font;
};

}  // namespace tambelio
