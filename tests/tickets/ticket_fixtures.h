#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "core/models.h"
#include "tickets/ticket_document.h"

namespace tambelio::testing {

// The parking of the printed examples: "Parking de la Gare", prices in FCFA.
inline ParkingSettings gareSettings() {
    ParkingSettings settings;
    settings.parkingName = QStringLiteral("Parking de la Gare");
    settings.prices = {{VehicleType::moto, 150}, {VehicleType::voiture, 300}};
    settings.helmetPrice = 50;
    return settings;
}

// Stay PGA-000042, entered on 14/03/2025 at 08:05:09.123 (the seconds never show).
inline ParkingSession gareStay(VehicleType type = VehicleType::moto,
                               const QString& plate = QStringLiteral("11 AB 2345"), int helmets = 1,
                               Money price = 150, Money helmetPrice = 50) {
    ParkingSession session;
    session.ticketNumber = QStringLiteral("PGA-000042");
    session.vehicleType = type;
    session.enteredAt = LocalDateTime::fromParts(2025, 3, 14, 8, 5, 9, 123);
    session.helmetCount = helmets;
    session.price = price;
    session.helmetPrice = helmetPrice;
    session.licensePlate = plate;
    return session;
}

// A text given unit by unit: lone surrogates, controls, digits of other scripts.
inline QString utf16(std::initializer_list<char16_t> units) {
    return QString(reinterpret_cast<const QChar*>(units.begin()),
                   static_cast<qsizetype>(units.size()));
}

// "[center bold large rule] text", U+0000 shown as "\0": readable in QCOMPARE output.
inline QString describe(const TicketLine& line) {
    QStringList flags{name(line.align)};
    if (line.bold) {
        flags << QStringLiteral("bold");
    }
    if (line.large) {
        flags << QStringLiteral("large");
    }
    if (line.rule) {
        flags << QStringLiteral("rule");
    }
    QString text = line.text;
    text.replace(QChar(u'\0'), QStringLiteral("\\0"));
    return u'[' + flags.join(u' ') + QStringLiteral("] ") + text;
}

inline QStringList describe(const std::vector<TicketLine>& lines) {
    QStringList out;
    for (const auto& line : lines) {
        out << describe(line);
    }
    return out;
}

}  // namespace tambelio::testing
