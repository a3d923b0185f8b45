#pragma once

#include <QWidget>

#include "core/models.h"

class QPainter;

namespace tambelio {

// A vehicle type's icon in its identity colour on a rounded square of the same colour, faint.
class VehicleAvatar : public QWidget {
    Q_OBJECT
public:
    explicit VehicleAvatar(VehicleType type, int size = 44, QWidget* parent = nullptr);

    VehicleType type() const { return m_type; }
    QSize sizeHint() const override { return {m_size, m_size}; }

    // The drawing itself, on the square `box`; shared with the lists that paint rows without a
    // widget per row.
    static void paint(QPainter& painter, const QRect& box, VehicleType type);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    VehicleType m_type;
    int m_size;
};

}  // namespace tambelio
