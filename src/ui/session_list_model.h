#pragma once

#include <QAbstractListModel>
#include <optional>
#include <vector>

#include "core/models.h"

namespace tambelio {

// Stays as rows of a list view. The texts of a row are written when it is asked for, so a
// list of ten thousand stays costs no more to fill than its visible rows to draw.
class SessionListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        SessionRole = Qt::UserRole + 1,  // the ParkingSession
        IdRole,                          // its row id, -1 when unsaved
        VehicleTypeRole,                 // VehicleType as int
        HasPlateRole,
        TitleRole,  // the plate as stored, or the type's label when it has none
        TicketRole,
        SubtitleRole,  // entry, exit and length of stay
        AmountRole,    // "1 500 F"
        InsideRole,
        ShowDateRole,  // the subtitle gives the entry date too
    };

    explicit SessionListModel(QObject* parent = nullptr);

    // Replaces every row; lengths of stay run to `now`.
    void setSessions(std::vector<ParkingSession> sessions, LocalDateTime now);
    const std::vector<ParkingSession>& sessions() const { return m_sessions; }
    const ParkingSession& session(int row) const;
    LocalDateTime now() const { return m_now; }
    // Stays entered at least this long before `now` show their entry date; none do unless set.
    void setDatedAfter(std::optional<Duration> age);
    bool showsDate(const ParkingSession& session) const;
    // The row of the stay with this id, or -1.
    int rowOf(std::int64_t id) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<ParkingSession> m_sessions;
    LocalDateTime m_now;
    std::optional<Duration> m_datedAfter;
};

}  // namespace tambelio
