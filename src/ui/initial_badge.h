#pragma once

#include <QColor>
#include <QWidget>

#include "core/models.h"

namespace tambelio {

// The round badge of an account: the first letter of the name, upper-cased. Administrators
// wear amber with a dark letter; guards a light wash of the surface the badge sits on, or solid
// navy where the badge stands for the signed-in user.
class InitialBadge : public QWidget {
    Q_OBJECT
public:
    enum class Surface { dark, light, navy };

    InitialBadge(const AppUser& user, Surface surface, QWidget* parent = nullptr);

    QString letter() const { return m_letter; }
    QColor fill() const { return m_fill; }
    QColor ink() const { return m_ink; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_letter;
    QColor m_fill;
    QColor m_ink;
};

}  // namespace tambelio
