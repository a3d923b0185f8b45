#include "tickets/ticket_qr.h"

#include "tickets/printer_ascii.h"

namespace tambelio {

namespace {

const QString kMagic = QStringLiteral("TMB1");
constexpr QChar kSeparator = u'|';
// Stands for a separator inside the plate field, as for any unit the printer cannot carry.
constexpr QChar kSeparatorInPlate = u'?';

bool isUpperAscii(QChar c) {
    return c >= u'A' && c <= u'Z';
}

// ASCII only: a Unicode digit is not part of a ticket number.
bool isDigitAscii(QChar c) {
    return c >= u'0' && c <= u'9';
}

qsizetype runLength(QStringView text, qsizetype from, bool (*accept)(QChar)) {
    qsizetype end = from;
    while (end < text.size() && accept(text[end])) {
        ++end;
    }
    return end - from;
}

struct NumberParts {
    QStringView letters;
    QStringView digits;
    std::optional<QChar> suffix;
    QStringView suffixDigits;
};

// The whole text against ^([A-Z]{1,4})-?([0-9]{3,9})(?:-([A-Z])([0-9]{0,2}))?$. Letters and
// digits never overlap, so each run is taken whole and no backtracking is needed.
std::optional<NumberParts> matchNumber(QStringView text) {
    NumberParts parts;
    qsizetype pos = 0;
    const qsizetype letters = runLength(text, pos, isUpperAscii);
    if (letters < 1 || letters > 4) {
        return std::nullopt;
    }
    parts.letters = text.mid(pos, letters);
    pos += letters;
    if (pos < text.size() && text[pos] == u'-') {
        ++pos;
    }
    const qsizetype digits = runLength(text, pos, isDigitAscii);
    if (digits < 3 || digits > 9) {
        return std::nullopt;
    }
    parts.digits = text.mid(pos, digits);
    pos += digits;
    if (pos == text.size()) {
        return parts;
    }
    if (text[pos] != u'-' || pos + 1 >= text.size() || !isUpperAscii(text[pos + 1])) {
        return std::nullopt;
    }
    parts.suffix = text[pos + 1];
    pos += 2;
    const qsizetype suffixDigits = runLength(text, pos, isDigitAscii);
    if (suffixDigits > 2 || pos + suffixDigits != text.size()) {
        return std::nullopt;
    }
    parts.suffixDigits = text.mid(pos, suffixDigits);
    return parts;
}

// A plate's units as the printed code holds them.
QString printedUnits(const QString& plate) {
    QString units = toPrinterAscii(plate);
    units.replace(kSeparator, kSeparatorInPlate);
    return units;
}

TicketKind kindOf(const std::optional<QChar>& suffix) {
    if (!suffix || *suffix == u'C') {
        return TicketKind::client;
    }
    return *suffix == u'H' ? TicketKind::casque : TicketKind::vehicule;
}

}  // namespace

QString TicketQr::plateField(const QString& licensePlate) {
    return printedUnits(QString(licensePlate).remove(u' '));
}

bool TicketQr::samePlate(const QString& payloadPlate, const QString& licensePlate) {
    return printedUnits(payloadPlate) == plateField(licensePlate);
}

QString TicketQr::encode(const QString& number, const ParkingSession& session) {
    return kMagic + kSeparator + number + kSeparator + plateField(session.licensePlate) +
           kSeparator + session.enteredAt.toIsoString().left(16);
}

std::optional<TicketQr> TicketQr::tryParse(const QString& input) {
    const QString text = input.trimmed();
    TicketQr qr;
    QString numberText;
    if (text.startsWith(kMagic + kSeparator)) {
        const QStringList pieces = text.split(kSeparator);
        if (pieces.size() < 4) {
            return std::nullopt;
        }
        numberText = pieces[1];
        qr.plate = pieces[2];
        qr.enteredAt = LocalDateTime::parse(pieces[3]);
        if (!qr.enteredAt && pieces.size() > 4) {
            // Printed before the plate field stood for its "|": the plate runs up to the time.
            if (auto last = LocalDateTime::parse(pieces.last())) {
                qr.plate = pieces.mid(2, pieces.size() - 3).join(kSeparator);
                qr.enteredAt = last;
            }
        }
    } else {
        numberText = text.toUpper();
        numberText.remove(u' ');
    }
    const auto parts = matchNumber(numberText);
    if (!parts) {
        return std::nullopt;
    }
    qr.baseNumber =
        parts->letters.toString() + u'-' + parts->digits.toString().rightJustified(6, u'0');
    qr.kind = kindOf(parts->suffix);
    qr.number = qr.baseNumber;
    if (parts->suffix) {
        qr.number += u'-' + QString(*parts->suffix) + parts->suffixDigits.toString();
        if (*parts->suffix == u'H' && !parts->suffixDigits.isEmpty()) {
            // At most two ASCII digits: always a valid integer.
            qr.helmetIndex = parts->suffixDigits.toInt();
        }
    }
    return qr;
}

}  // namespace tambelio
