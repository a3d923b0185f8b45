#include "ui/session_list_model.h"

#include "ui/session_row.h"
#include "ui/status_pill.h"

namespace tambelio {

SessionListModel::SessionListModel(QObject* parent) : QAbstractListModel(parent) {
}

void SessionListModel::setSessions(std::vector<ParkingSession> sessions, LocalDateTime now) {
    beginResetModel();
    m_sessions = std::move(sessions);
    m_now = now;
    endResetModel();
}

const ParkingSession& SessionListModel::session(int row) const {
    return m_sessions.at(static_cast<std::size_t>(row));
}

void SessionListModel::setDatedAfter(std::optional<Duration> age) {
    m_datedAfter = age;
    if (!m_sessions.empty()) {
        emit dataChanged(index(0), index(rowCount() - 1), {ShowDateRole, SubtitleRole});
    }
}

bool SessionListModel::showsDate(const ParkingSession& session) const {
    return m_datedAfter && m_now - session.enteredAt >= *m_datedAfter;
}

int SessionListModel::rowOf(std::int64_t id) const {
    for (std::size_t row = 0; row < m_sessions.size(); ++row) {
        if (m_sessions[row].id == id) {
            return static_cast<int>(row);
        }
    }
    return -1;
}

int SessionListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_sessions.size());
}

QVariant SessionListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const ParkingSession& s = m_sessions[static_cast<std::size_t>(index.row())];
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
