/*
 * Turns one parking stay into printable tickets: one for the client, one for the vehicle and one
 * per helmet. Each build method starts from the shared header, appends its own lines, then encodes
 * its suffixed number into the QR payload and sets a footer. The suffix is what lets
 * TicketQr::tryParse tell the kind of ticket from a scan, so the suffixes here and that parser
 * must change together. The build methods modify no member, so they can be called in any order.
 */
#include "tickets/ticket_document.h"

#include "core/text_format.h"
#include "tickets/ticket_qr.h"

namespace tambelio {

namespace {

template <typename Table, typename Value>
QString nameIn(const Table& table, Value value) {
    for (const auto& entry : table) {
        if (entry.value == value) {
            return QString::fromUtf16(entry.name);
        }
    }
    // A value missing from the table gets the first entry's name, so the table must not be empty.
    return QString::fromUtf16(table.front().name);
}

// Pads but does not cut: 3 gives "03", 12 stays "12" and 100 stays "100".
QString two(int n) {
    return QString::number(n).rightJustified(2, u'0');
}

// The printers get no code page, so the one accented capital of the labels is written plain.
QString ticketUpper(const QString& text) {
    return text.toUpper().replace(u'É', u'E');
}

QString typeLabel(VehicleType type) {
    return ticketUpper(label(type));
}

TicketLine centered(const QString& text) {
    return TicketLine{.text = text, .align = TicketAlign::center};
}

}  // namespace

QString name(TicketKind kind) {
    return nameIn(kTicketKinds, kind);
}

QString name(TicketAlign align) {
    return nameIn(kTicketAligns, align);
}

TicketLine TicketLine::pair(const QString& left, const QString& right, bool bold) {
    // The separator inside the text is the only mark of a pair: isPair() searches for it, so no
    // flag is set.
    return TicketLine{.text = left + kPairSeparator + right, .bold = bold};
}

// ----- builder

std::vector<TicketLine> TicketBuilder::header() const {
    return {
        TicketLine{
            .text = m_settings.title + QStringLiteral(" - ") + m_settings.parkingName.toUpper(),
            .align = TicketAlign::center,
            .bold = true},
        TicketLine{.text = QStringLiteral("-"), .rule = true},
    };
}

std::vector<TicketLine> TicketBuilder::plate(const ParkingSession& session) {
    // A blank plate yields no line at all rather than an empty large one; any other plate goes in
    // untrimmed.
    if (session.licensePlate.trimmed().isEmpty()) {
        return {};
    }
    return {TicketLine{
        .text = session.licensePlate, .align = TicketAlign::center, .bold = true, .large = true}};
}

QString TicketBuilder::money(Money amount) const {
    return formatPlainMoney(amount, m_settings.currency);
}

TicketDocument TicketBuilder::buildClient(const ParkingSession& session) const {
    TicketDocument doc;
    doc.kind = TicketKind::client;
    // PGA-000042 becomes PGA-000042-C, which the parser reads as a client ticket.
    doc.number = session.ticketNumber + QStringLiteral("-C");
    doc.lines = header();
    doc.lines.push_back(TicketLine::pair(QStringLiteral("TICKET CLIENT"), doc.number, true));
    doc.lines.push_back(
        TicketLine::pair(typeLabel(session.vehicleType), formatDateTime(session.enteredAt), false));
    for (auto& line : plate(session)) {
        doc.lines.push_back(std::move(line));
    }
    const Money total = session.amount();
    // A zero or negative count leaves the helmets out. With 2 helmets, one bold line carries
    // "CASQUE: 2" on the left and the total on the right.
    if (session.helmetCount <= 0) {
        doc.lines.push_back(TicketLine::pair(QStringLiteral("TOTAL"), money(total), true));
    } else {
        doc.lines.push_back(
            TicketLine::pair(QStringLiteral("CASQUE: ") + QString::number(session.helmetCount),
                             QStringLiteral("TOTAL ") + money(total), true));
    }
    doc.qrPayload = TicketQr::encode(doc.number, session);
    doc.footer = {centered(QStringLiteral("CONSERVEZ CE TICKET"))};
    return doc;
}

TicketDocument TicketBuilder::buildVehicle(const ParkingSession& session) const {
    TicketDocument doc;
    doc.kind = TicketKind::vehicule;
    // To be read back as a vehicle ticket, the suffix has to be one capital A-Z other than C and
    // H, which the parser takes for client and helmet.
    doc.number =
        session.ticketNumber + u'-' + QString::fromUtf16(info(session.vehicleType).ticketSuffix);
    doc.lines = header();
    doc.lines.push_back(TicketLine::pair(QStringLiteral("TICKET ") + typeLabel(session.vehicleType),
                                         doc.number, true));
    doc.lines.push_back(TicketLine{.text = formatDateTime(session.enteredAt)});
    for (auto& line : plate(session)) {
        doc.lines.push_back(std::move(line));
    }
    doc.qrPayload = TicketQr::encode(doc.number, session);
    doc.footer = {
        centered(QStringLiteral("A LAISSER SUR ") + ticketUpper(withArticle(session.vehicleType)))};
    return doc;
}

TicketDocument TicketBuilder::buildHelmet(const ParkingSession& session, int index) const {
    TicketDocument doc;
    doc.kind = TicketKind::casque;
    // The index is unpadded here but padded in the printed line: helmet 2 of 3 gets the number
    // PGA-000042-H2 and the text "CASQUE 02/03". The parser accepts at most two digits after the
    // H.
    doc.number = session.ticketNumber + QStringLiteral("-H") + QString::number(index);
    doc.lines = header();
    doc.lines.push_back(
        TicketLine::pair(QStringLiteral("CASQUE ") + two(index) + u'/' + two(session.helmetCount),
                         doc.number, true));
    // Without a plate the type says which vehicle the helmet belongs to.
    const QString owner = session.licensePlate.trimmed().isEmpty()
                              ? label(session.vehicleType).toUpper()
                              : session.licensePlate;
    doc.lines.push_back(TicketLine::pair(owner, formatTime(session.enteredAt), false));
    doc.qrPayload = TicketQr::encode(doc.number, session);
    doc.footer = {centered(QStringLiteral("A FIXER SUR LE CASQUE"))};
    return doc;
}

std::vector<TicketDocument> TicketBuilder::buildSecondary(const ParkingSession& session,
                                                          bool helmets, bool vehicle) const {
    std::vector<TicketDocument> docs;
    if (vehicle) {
        docs.push_back(buildVehicle(session));
    }
    if (helmets) {
        // Starts at 1 because the index is printed as it is; a zero or negative helmetCount adds
        // no ticket.
        for (int i = 1; i <= session.helmetCount; ++i) {
            docs.push_back(buildHelmet(session, i));
        }
    }
    return docs;
}

}  // namespace tambelio
