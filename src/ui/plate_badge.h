#pragma once

#include <QWidget>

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

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal border() const { return m_size > 16 ? 2.0 : 1.5; }
    QSizeF chrome() const;

    QString m_text;
    QString m_caps;
    qreal m_size;
    QFont m_font;
};

}  // namespace tambelio
