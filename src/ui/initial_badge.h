#pragma once

#include <QColor>
#include <QWidget>

namespace tambelio {

// A round badge with the first letter of a name, upper-cased: users on the sign-in screen,
// the accounts list and the settings card.
class InitialBadge : public QWidget {
    Q_OBJECT
public:
    InitialBadge(const QString& name, QColor fill, QColor ink, QWidget* parent = nullptr);

    QString letter() const { return m_letter; }
    QColor fill() const { return m_fill; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_letter;
    QColor m_fill;
    QColor m_ink;
};

}  // namespace tambelio
