#pragma once

#include <QString>
#include <array>
#include <utility>
#include <vector>

#include "core/local_date_time.h"
#include "core/models.h"

namespace tambelio {

enum class TicketKind { client, vehicule, casque };

struct TicketKindInfo {
    TicketKind value;
    const char16_t* name;
};

inline constexpr std::array<TicketKindInfo, 3> kTicketKinds{{
    {TicketKind::client, u"client"},
    {TicketKind::vehicule, u"vehicule"},
    {TicketKind::casque, u"casque"},
}};

QString name(TicketKind kind);

enum class TicketAlign { left, center, right };

struct TicketAlignInfo {
    TicketAlign value;
    const char16_t* name;
};

inline constexpr std::array<TicketAlignInfo, 3> kTicketAligns{{
    {TicketAlign::left, u"left"},
    {TicketAlign::center, u"center"},
    {TicketAlign::right, u"right"},
}};

QString name(TicketAlign align);

// One logical line of a ticket. The flags are passed by name:
// TicketLine{.text = t, .align = TicketAlign::center, .bold = true}.
struct TicketLine {
    // Separates the left and the right text of a pair line.
    static constexpr QChar kPairSeparator = QChar(u'\0');

    QString text;
    TicketAlign align = TicketAlign::left;
    bool bold = false;
    bool large = false;
    // The text is repeated once per column of the paper.
    bool rule = false;

    // Left text at the left edge, right text at the right edge; neither may hold U+0000.
    static TicketLine pair(const QString& left, const QString& right, bool bold = false);
    bool isPair() const { return text.contains(kPairSeparator); }
    bool operator==(const TicketLine&) const = default;
};

struct TicketDocument {
    TicketKind kind = TicketKind::client;
    QString number;
    std::vector<TicketLine> lines;  // printed before the QR code
    QString qrPayload;
    std::vector<TicketLine> footer;  // printed after the QR code
    bool operator==(const TicketDocument&) const = default;
};

// Builds the tickets of one stay; created for each print job, keeps no state between calls.
class TicketBuilder {
public:
    explicit TicketBuilder(ParkingSettings settings) : m_settings(std::move(settings)) {}

    TicketDocument buildClient(const ParkingSession& session) const;
    TicketDocument buildVehicle(const ParkingSession& session) const;
    // `index` counts from 1.
    TicketDocument buildHelmet(const ParkingSession& session, int index) const;
    // The vehicle ticket when `vehicle`, then one helmet ticket per helmet when `helmets`.
    std::vector<TicketDocument> buildSecondary(const ParkingSession& session, bool helmets,
                                               bool vehicle) const;

private:
    std::vector<TicketLine> header() const;
    static std::vector<TicketLine> plate(const ParkingSession& session);
    QString money(Money amount) const;

    ParkingSettings m_settings;
};

}  // namespace tambelio
