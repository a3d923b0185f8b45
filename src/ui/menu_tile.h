#pragma once

#include <QAbstractButton>
#include <QColor>

namespace tambelio {

// One entry of a menu card: a small rounded square with an icon on a light tint of the entry's
// colour, a bold title, a one-line subtitle cut with an ellipsis, and an arrow. The whole tile is
// the tap target; Tab reaches it and Enter or Space opens it.
class MenuTile : public QAbstractButton {
    Q_OBJECT
public:
    MenuTile(char16_t icon, QColor color, const QString& title, const QString& subtitle,
             QWidget* parent = nullptr);

    QString title() const { return text(); }
    QString subtitle() const { return m_subtitle; }
    // For a subtitle that follows a service (the time of the last push).
    void setSubtitle(const QString& subtitle);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont titleFont() const;
    QFont subtitleFont() const;

    char16_t m_icon;
    QColor m_color;
    QString m_subtitle;
};

}  // namespace tambelio
