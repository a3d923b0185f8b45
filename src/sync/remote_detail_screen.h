#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "core/local_date_time.h"
#include "core/remote_parking.h"
#include "ui/page.h"

namespace tambelio {

class RevenueBarChart;

// One published parking in full: the month's revenue by day, the vehicles inside, the latest
// entries and when its devices last published. It only reads.
class RemoteDetailScreen : public Page {
    Q_OBJECT
public:
    // The latest entries shown.
    static constexpr std::size_t kLatest = 50;

    RemoteDetailScreen(RemoteParking parking, LocalDateTime now, QWidget* parent = nullptr);

    const RemoteParking& parking() const { return m_parking; }
    RevenueBarChart* chart() const { return m_chart; }

    // The mean of the whole minutes of the stays that ended, truncated; none when none ended.
    static std::optional<Duration> averageStay(const std::vector<ParkingSession>& sessions);
    // "Mis à jour il y a 5 min · 2 téléphone(s) · durée moyenne 1 h 05"
    static QString updateLine(const RemoteParking& parking, const LocalDateTime& now);

private:
    RemoteParking m_parking;
    RevenueBarChart* m_chart;
};

}  // namespace tambelio
