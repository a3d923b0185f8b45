/*
 * Holds the stays and serves them as list rows. A change of stays, grouping or note runs layOut()
 * inside a model reset, which rebuilds the days and the row table. The row table is left empty
 * when every row is a stay; a row number is then itself the stay's index, and code that reads
 * m_rows must handle both forms. data() resolves a row to a stay, a header or the note, and
 * stayData() answers for stays, with lengths measured to the last m_now.
 */
#include "ui/session_list_model.h"

#include "core/text_format.h"
#include "ui/session_row.h"
#include "ui/status_pill.h"

namespace tambelio {

SessionListModel::SessionListModel(QObject* parent) : QAbstractListModel(parent) {
}

void SessionListModel::setSessions(std::vector<ParkingSession> sessions, LocalDateTime now) {
    beginResetModel();
    m_sessions = std::move(sessions);
    m_now = now;
    layOut();
    endResetModel();
}

void SessionListModel::setGroupedByDay(bool grouped) {
    // A reset makes views drop their current row, so an unchanged value must not cause one.
    if (grouped == m_grouped) {
        return;
    }
    beginResetModel();
    m_grouped = grouped;
    layOut();
    endResetModel();
}

void SessionListModel::setNote(const QString& note) {
    if (note == m_note) {
        return;
    }
    beginResetModel();
    m_note = note;
    layOut();
    endResetModel();
}

// Must run between beginResetModel and endResetModel, because it changes the row count. Grouped
// stays dated 14, 14 and 13 give the days {first 0, count 2} and {first 2, count 1}, m_dayOf 0, 0,
// 1, and the rows header, stay 0, stay 1, header, stay 2.
void SessionListModel::layOut() {
    m_days.clear();
    m_dayOf.clear();
    m_rows.clear();
    if (m_grouped) {
        m_dayOf.reserve(m_sessions.size());
        QDate current;
        for (std::size_t i = 0; i < m_sessions.size(); ++i) {
            const ParkingSession& s = m_sessions[i];
            const QDate day = s.enteredAt.date();
            // A day is a run of neighbours: a date that comes back after another one opens a
            // second group, so the stays must arrive ordered by entry. The test for emptiness
            // comes first so that a first date equal to the null `current` still opens a group,
            // which m_days.back() below relies on.
            if (m_days.empty() || day != current) {
                current = day;
                m_days.push_back({static_cast<int>(i), 0, 0});
            }
            Day& group = m_days.back();
            ++group.count;
            group.total = saturatingAdd(group.total, s.amount());
            m_dayOf.push_back(static_cast<int>(m_days.size()) - 1);
        }
    }
    // A single day gets no header, but m_days and m_dayOf stay filled, and card edges and
    // positions are still worked out from them.
    const bool headers = m_days.size() > 1;
    if (!headers && m_note.isEmpty()) {
        return;  // every row is a stay, in order
    }
    // The upper bound: one row per stay, one header per day and the note.
    m_rows.reserve(m_sessions.size() + m_days.size() + 1);
    for (std::size_t i = 0; i < m_sessions.size(); ++i) {
        if (headers && m_days[static_cast<std::size_t>(m_dayOf[i])].first == static_cast<int>(i)) {
            m_rows.push_back({RowKind::dayHeader, m_dayOf[i]});
        }
        m_rows.push_back({RowKind::stay, static_cast<int>(i)});
    }
    if (!m_note.isEmpty()) {
        m_rows.push_back({RowKind::note, 0});
    }
}

// Rows outside the list give false, so flags() can pass on whatever row an index holds.
bool SessionListModel::isStay(int row) const {
    if (row < 0 || row >= rowCount()) {
        return false;
    }
    return m_rows.empty() || m_rows[static_cast<std::size_t>(row)].kind == RowKind::stay;
}

// Throws std::out_of_range for a header or the note, and through at() for a row outside the list,
// negative ones included.
const ParkingSession& SessionListModel::session(int row) const {
    if (m_rows.empty()) {
        return m_sessions.at(static_cast<std::size_t>(row));
    }
    const Row& entry = m_rows.at(static_cast<std::size_t>(row));
    if (entry.kind != RowKind::stay) {
        throw std::out_of_range("not a stay's row");
    }
    return m_sessions[static_cast<std::size_t>(entry.item)];
}

// The rows keep their places, so the full range is announced as changed instead of being reset.
// Without stays there is nothing dated to announce.
void SessionListModel::setDatedAfter(std::optional<Duration> age) {
    m_datedAfter = age;
    if (!m_sessions.empty()) {
        emit dataChanged(index(0), index(rowCount() - 1), {ShowDateRole, SubtitleRole});
    }
}

// A stay exactly as old as the limit already shows its date.
bool SessionListModel::showsDate(const ParkingSession& session) const {
    return m_datedAfter && m_now - session.enteredAt >= *m_datedAfter;
}

// Scans from the top, so the cost grows with the list. An unsaved stay holds no id and matches
// nothing, not even a search for -1.
int SessionListModel::rowOf(std::int64_t id) const {
    for (int row = 0; row < rowCount(); ++row) {
        if (isStay(row) && session(row).id == id) {
            return row;
        }
    }
    return -1;
}

int SessionListModel::rowCount(const QModelIndex& parent) const {
    // Rows have no children; a flat list must report 0 for any valid parent.
    if (parent.isValid()) {
        return 0;
    }
    return static_cast<int>(m_rows.empty() ? m_sessions.size() : m_rows.size());
}

Qt::ItemFlags SessionListModel::flags(const QModelIndex& index) const {
    // Headers and the note are neither tapped nor reached by the arrow keys.
    return isStay(index.row()) ? QAbstractListModel::flags(index) : Qt::NoItemFlags;
}

QVariant SessionListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    // Without a row table a stay's entry is made up here, so the code below handles one form.
    const Row entry = m_rows.empty() ? Row{RowKind::stay, index.row()}
                                     : m_rows[static_cast<std::size_t>(index.row())];
    if (role == RowKindRole) {
        return static_cast<int>(entry.kind);
    }
    switch (entry.kind) {
        case RowKind::stay:
            return stayData(m_sessions[static_cast<std::size_t>(entry.item)], entry.item, role);
        case RowKind::dayHeader: {
            const Day& day = m_days[static_cast<std::size_t>(entry.item)];
            switch (role) {
                case HeaderDateRole:
                    return formatDate(m_sessions[static_cast<std::size_t>(day.first)].enteredAt);
                case HeaderSummaryRole:
                    return QStringLiteral("%1 · %2 F")
                        .arg(day.count)
                        .arg(groupThousands(day.total));
                case IdRole:
                    // The same -1 as for the note and for unsaved stays, so this id does not
                    // identify a row.
                    return QVariant::fromValue<qint64>(-1);
                case Qt::DisplayRole:
                case Qt::AccessibleTextRole:
                    // Built from the two header roles, so the spoken text follows the drawn one.
                    return data(index, HeaderDateRole).toString() + QStringLiteral(", ") +
                           data(index, HeaderSummaryRole).toString();
                default:
                    return {};
            }
        }
        case RowKind::note:
            switch (role) {
                case NoteRole:
                case Qt::DisplayRole:
                case Qt::AccessibleTextRole:
                    return m_note;
                case IdRole:
                    return QVariant::fromValue<qint64>(-1);
                default:
                    return {};
            }
    }
    return {};
}

// `item` is an index into m_sessions, not a row number: headers shift the rows, and m_dayOf is
// counted per stay.
QVariant SessionListModel::stayData(const ParkingSession& s, int item, int role) const {
    // Whether the stay is at the top or bottom of its card. Ungrouped, the whole list is one card;
    // grouped, a day with first 2 and count 3 has its edges at items 2 and 4.
    const auto edge = [this, item](bool first) {
        if (m_days.empty()) {
            return first ? item == 0 : item == static_cast<int>(m_sessions.size()) - 1;
        }
        const Day& day = m_days[static_cast<std::size_t>(m_dayOf[static_cast<std::size_t>(item)])];
        return first ? item == day.first : item == day.first + day.count - 1;
    };
    switch (role) {
        case SessionRole:
            return QVariant::fromValue(s);
        case IdRole:
            return QVariant::fromValue<qint64>(s.id.value_or(-1));
        case VehicleTypeRole:
            return static_cast<int>(s.vehicleType);
        case HasPlateRole:
            return s.hasPlate();
        case TitleRole:
            return s.hasPlate() ? s.licensePlate : label(s.vehicleType);
        case TicketRole:
            return s.ticketNumber;
        case SubtitleRole:
            return sessionrow::subtitle(s, m_now, showsDate(s));
        case AmountRole:
            return sessionrow::amount(s);
        case InsideRole:
            return s.isInside();
        case ShowDateRole:
            return showsDate(s);
        case FirstInCardRole:
            return edge(true);
        case LastInCardRole:
            return edge(false);
        case CardPositionRole:
            // Item 4 of a day that starts at item 2 is at position 2; ungrouped, the position is
            // the item itself.
            return m_days.empty() ? item
                                  : item - m_days[static_cast<std::size_t>(
                                                      m_dayOf[static_cast<std::size_t>(item)])]
                                               .first;
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            // What a screen reader says for the row, in the order it is drawn.
            return QStringList{s.hasPlate() ? s.licensePlate : label(s.vehicleType), s.ticketNumber,
                               sessionrow::subtitle(s, m_now, showsDate(s)), sessionrow::amount(s),
                               StatusPill::textFor(s.isInside())}
                .join(QStringLiteral(", "));
        default:
            return {};
    }
}

}  // namespace tambelio
