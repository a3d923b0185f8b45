#pragma once

#include <QString>
#include <array>
#include <optional>

#include "core/local_date_time.h"
#include "core/models.h"
#include "tickets/ticket_qr.h"

namespace tambelio {

class ParkSessionStore;

enum class ScanStatus { inside, alreadyExited, notFound, plateMismatch, invalid };

struct ScanStatusInfo {
    ScanStatus value;
    const char16_t* name;
};

inline constexpr std::array<ScanStatusInfo, 5> kScanStatuses{{
    {ScanStatus::inside, u"inside"},
    {ScanStatus::alreadyExited, u"alreadyExited"},
    {ScanStatus::notFound, u"notFound"},
    {ScanStatus::plateMismatch, u"plateMismatch"},
    {ScanStatus::invalid, u"invalid"},
}};

QString name(ScanStatus status);

// What a scanned or typed text says: no `qr` for invalid, no `session` for invalid and
// notFound.
struct ScanResult {
    ScanStatus status = ScanStatus::invalid;
    std::optional<TicketQr> qr;
    std::optional<ParkingSession> session;
    bool operator==(const ScanResult&) const = default;
};

// What "Valider la sortie" did: `session` is the stay as stored afterwards.
struct ExitOutcome {
    ParkingSession session;
    // False when the stay had left meanwhile (closed from a sheet, or another scan): its first
    // exit stands and nothing was written.
    bool closedNow = false;
};

// The exit gate's logic: which stay a ticket belongs to, and closing it. One per opening of
// the scan screen. Database errors reach the caller unchanged.
class TicketScanService {
public:
    TicketScanService(ParkSessionStore& store, Clock clock);

    // Any of a stay's tickets (client, vehicle, helmet) finds it, whatever its parking.
    ScanResult lookup(const QString& text) const;
    // Closes the stay now, as the store's current user, unless it has already left.
    ExitOutcome validateExit(const ParkingSession& session);
    const Clock& clock() const { return m_clock; }

private:
    ParkSessionStore& m_store;
    Clock m_clock;
};

}  // namespace tambelio
