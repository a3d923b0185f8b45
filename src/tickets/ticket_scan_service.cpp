#include "tickets/ticket_scan_service.h"

#include "core/errors.h"
#include "core/park_session_store.h"

namespace tambelio {

QString name(ScanStatus status) {
    for (const auto& entry : kScanStatuses) {
        if (entry.value == status) {
            return QString::fromUtf16(entry.name);
        }
    }
    return QString::fromUtf16(kScanStatuses.front().name);
}

TicketScanService::TicketScanService(ParkSessionStore& store, Clock clock)
    : m_store(store), m_clock(std::move(clock)) {
}

ScanResult TicketScanService::lookup(const QString& text) const {
    std::optional<TicketQr> qr = TicketQr::tryParse(text);
    if (!qr) {
        return {ScanStatus::invalid, std::nullopt, std::nullopt};
    }
    std::optional<ParkingSession> session = m_store.findByTicket(qr->baseNumber);
    if (!session) {
        return {ScanStatus::notFound, std::move(qr), std::nullopt};
    }
    // A typed number carries no plate. The stored plate is compared as its ticket prints it;
    // letter case is kept on both sides.
    if (!qr->plate.isEmpty() && !TicketQr::samePlate(qr->plate, session->licensePlate)) {
        return {ScanStatus::plateMismatch, std::move(qr), std::move(session)};
    }
    const ScanStatus status = session->isInside() ? ScanStatus::inside : ScanStatus::alreadyExited;
    return {status, std::move(qr), std::move(session)};
}

ExitOutcome TicketScanService::validateExit(const ParkingSession& session) {
    if (!session.id) {
        throw StateError(QStringLiteral("Ce séjour n'est pas enregistré."));
    }
    const LocalDateTime now = m_clock();
    if (m_store.markExited(*session.id, now)) {
        return {session.copyWith(std::nullopt, now), true};
    }
    // Closed since the ticket was read: show the exit that stands.
    std::optional<ParkingSession> stored = m_store.findById(*session.id);
    if (!stored) {
        throw StateError(QStringLiteral("Ce séjour n'est pas enregistré."));
    }
    return {std::move(*stored), false};
}

}  // namespace tambelio
