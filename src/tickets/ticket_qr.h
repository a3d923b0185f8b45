#pragma once

#include <QString>
#include <optional>

#include "core/local_date_time.h"
#include "core/models.h"
#include "tickets/ticket_document.h"

namespace tambelio {

// The text of a ticket's QR code, "TMB1|number|plate|YYYY-MM-DDTHH:MM", and what a scanned
// payload or a typed ticket number says.
struct TicketQr {
    QString number;      // PGA-000042-H2
    QString baseNumber;  // PGA-000042: the key of the stay
    TicketKind kind = TicketKind::client;
    QString plate;  // empty for a typed number
    std::optional<LocalDateTime> enteredAt;
    std::optional<int> helmetIndex;  // helmet tickets only

    static QString encode(const QString& number, const ParkingSession& session);
    // The plate as the printed code carries it: without U+0020, in printer ASCII, and a "|"
    // as "?" so that it cannot split the fields.
    static QString plateField(const QString& licensePlate);
    // Whether a payload's plate is the stored plate, both in the printed form: letters the
    // printer folds or replaces never make a stay's own ticket differ. Case and inner spaces
    // of the payload count.
    static bool samePlate(const QString& payloadPlate, const QString& licensePlate);
    // Absent when the input is neither a payload nor a ticket number; never throws.
    static std::optional<TicketQr> tryParse(const QString& input);
    bool operator==(const TicketQr&) const = default;
};

}  // namespace tambelio
