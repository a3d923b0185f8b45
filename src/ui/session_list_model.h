#pragma once

#include <QAbstractListModel>
#include <optional>
#include <vector>

#include "core/models.h"

namespace tambelio {

// Stays as rows of a list view. The texts of a row are written when it is asked for, so a
// list of ten thousand stays costs no more to fill than its visible rows to draw. Grouped by
// day, a header row (date, count and total) comes before each day's stays once there are two
// days or more; a note may close the list.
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
        ShowDateRole,       // the subtitle gives the entry date too
        RowKindRole,        // RowKind as int
        HeaderDateRole,     // a day header's date: "14/03/2025"
        HeaderSummaryRole,  // a day header's count and total: "3 · 1 500 F"
        NoteRole,           // the closing note's text
        FirstInCardRole,    // the stay opens its day's card
        LastInCardRole,     // the stay closes its day's card
        CardPositionRole,   // the stay's place within its day, from 0
    };
    enum class RowKind { stay, dayHeader, note };

    explicit SessionListModel(QObject* parent = nullptr);

    // Replaces every row; lengths of stay run to `now`.
    void setSessions(std::vector<ParkingSession> sessions, LocalDateTime now);
    const std::vector<ParkingSession>& sessions() const { return m_sessions; }
    // The stay shown on `row`, which must be a stay's row.
    const ParkingSession& session(int row) const;
    bool isStay(int row) const;
    // Days as groups under their headers (stays keep their order: newest day first).
    void setGroupedByDay(bool grouped);
    // A grey line after the last row; none when empty.
    void setNote(const QString& note);
    // The number of distinct entry days among the stays.
    int dayCount() const { return static_cast<int>(m_days.size()); }
    LocalDateTime now() const { return m_now; }
    // Stays entered at least this long before `now` show their entry date; none do unless set.
    void setDatedAfter(std::optional<Duration> age);
    bool showsDate(const ParkingSession& session) const;
    // The row of the stay with this id, or -1.
    int rowOf(std::int64_t id) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct Row {
        RowKind kind;
        int item;  // the stay's index, or the day's
    };
    struct Day {
        int first = 0;  // index of its first stay
        int count = 0;
        Money total = 0;
    };
    void layOut();
    QVariant stayData(const ParkingSession& s, int index, int role) const;

    std::vector<ParkingSession> m_sessions;
    std::vector<Day> m_days;
    std::vector<int> m_dayOf;  // per stay
    // Empty while every row is a stay in list order.
    std::vector<Row> m_rows;
    bool m_grouped = false;
    QString m_note;
    LocalDateTime m_now;
    std::optional<Duration> m_datedAfter;
};

}  // namespace tambelio
