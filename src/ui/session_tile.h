#pragma once

#include <functional>

#include "core/models.h"
#include "ui/pressable_scale.h"

namespace tambelio {

// One stay as a list row: the vehicle's avatar; its plate (or type) and ticket number; the
// entry, the exit when it left, and the stay's length; the amount and whether it is inside.
// Tapping it calls `onTap` and emits tapped().
class SessionTile : public PressableScale {
    Q_OBJECT
public:
    SessionTile(const ParkingSession& session, LocalDateTime now, std::function<void()> onTap = {},
                bool showDate = false, QWidget* parent = nullptr);

    const ParkingSession& session() const { return m_session; }
    // Framed (the default), the row is its own white rounded card; unframed, it sits flat in
    // a list card that draws the frame and dividers.
    bool isFramed() const { return m_framed; }
    void setFramed(bool framed);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ParkingSession m_session;
    bool m_framed = true;
};

}  // namespace tambelio
