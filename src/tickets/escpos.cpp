/*
 * Lays ticket lines out as fixed-width rows and encodes a whole ticket as one ESC/POS byte stream.
 * The encoder resets the printer, then sends the body lines, the QR code, the footer and the cut.
 * For each line it first sets alignment, bold and size, then takes the rows from the renderer,
 * which wraps and pads them. As every line sets all three modes, none depends on the line before
 * it.
 */
#include "tickets/escpos.h"

namespace tambelio {

namespace {

constexpr char kEsc = 0x1B;
constexpr char kGs = 0x1D;
constexpr char kLf = 0x0A;

// The longest data that the two length bytes of the QR store command can announce.
constexpr qsizetype kMaxQrData = 0xFFFF - 3;

// Unicode white space, as trimmed around rows.
bool isWhite(QChar ch) {
    const char16_t c = ch.unicode();
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

QString trimmedLeft(const QString& text) {
    qsizetype start = 0;
    while (start < text.size() && isWhite(text[start])) {
        ++start;
    }
    return text.mid(start);
}

QString trimmedRight(const QString& text) {
    qsizetype end = text.size();
    while (end > 0 && isWhite(text[end - 1])) {
        --end;
    }
    return text.left(end);
}

QString trimmed(const QString& text) {
    return trimmedLeft(trimmedRight(text));
}

// Built from the list's length and not from a C string, because many commands contain zero bytes
// that would end a string early.
QByteArray command(std::initializer_list<char> bytes) {
    return QByteArray(bytes.begin(), static_cast<qsizetype>(bytes.size()));
}

char alignCode(TicketAlign align) {
    switch (align) {
        case TicketAlign::center:
            return 0x01;
        case TicketAlign::right:
            return 0x02;
        case TicketAlign::left:
            break;
    }
    return 0x00;
}

// Every unit of a printer-ASCII text is below 128, so one unit is one byte.
QByteArray bytesOf(const QString& ascii) {
    return ascii.toLatin1();
}

}  // namespace

// ----- renderer

QStringList TicketTextRenderer::renderLine(const TicketLine& line) const {
    const qsizetype cols = columns(m_paper);
    // Large characters are printed at double width, so half as many fit: 24 on a paper of 48
    // columns.
    const qsizetype width = line.large ? cols / 2 : cols;
    if (line.rule) {
        // Repeated once per column, so a one-character text fills the row exactly.
        return {line.text.repeated(cols)};
    }
    if (line.isPair()) {
        const QStringList parts = line.text.split(TicketLine::kPairSeparator);
        const QString& left = parts[0];
        const QString& right = parts[1];
        // With a width of 32, a left part of 10 and a right part of 6 leave 16 spaces. Below one
        // space the parts would touch or overflow, so they take a row each.
        const qsizetype gap = width - left.size() - right.size();
        if (gap >= 1) {
            return {left + QString(gap, u' ') + right};
        }
        return {left, right.rightJustified(width, u' ')};
    }
    QStringList rows = wrap(line.text, width);
    for (QString& row : rows) {
        switch (line.align) {
            case TicketAlign::right:
                row = row.rightJustified(width, u' ');
                break;
            case TicketAlign::center:
                row = center(row, width);
                break;
            case TicketAlign::left:
                break;
        }
    }
    return rows;
}

QList<PrintedRow> TicketTextRenderer::printedRows(const TicketLine& line) const {
    QStringList rows;
    if (line.align == TicketAlign::left) {
        rows = renderLine(line);
    } else {
        // The printer centres or right-aligns itself: rows go without their padding.
        rows = renderLine(TicketLine{.text = line.text, .large = line.large});
        for (QString& row : rows) {
            // Trimming after the wrap leaves the row breaks as they are; leftover outer spaces
            // would shift the text the printer aligns.
            row = trimmed(row);
        }
    }
    QList<PrintedRow> printed;
    printed.reserve(rows.size());
    for (const QString& row : rows) {
        printed.append(PrintedRow{.text = toPrinterRow(row),
                                  .align = line.align,
                                  .bold = line.bold,
                                  .large = line.large});
    }
    return printed;
}

// Breaks at spaces where it can and inside a word where it must. `width` has to be above zero, or
// the loop would cut nothing and never end.
QStringList TicketTextRenderer::wrap(const QString& text, qsizetype width) {
    if (text.size() <= width) {
        return {text};
    }
    QStringList rows;
    QString rest = text;
    while (rest.size() > width) {
        // The search starts at index `width` itself, so a word that exactly fills the row stays
        // whole: at width 10, "ABCDEFGHIJ KLM" is cut at the space at index 10.
        qsizetype cut = rest.lastIndexOf(u' ', width);
        // Either there is no space (-1) or only a leading one (0), which would give an empty row.
        // Cutting at the full width makes sure `rest` gets shorter.
        if (cut <= 0) {
            cut = width;
        }
        rows << trimmedRight(rest.left(cut));
        rest = trimmedLeft(rest.mid(cut));
    }
    // Nothing is left when the text ended in white space, and no blank row is added for it.
    if (!rest.isEmpty()) {
        rows << rest;
    }
    return rows;
}

QString TicketTextRenderer::center(const QString& text, qsizetype width) {
    if (text.size() >= width) {
        return text;
    }
    // An odd space falls to the right: 5 characters in 32 columns get 13 spaces before them. The
    // right side is not padded.
    return QString((width - text.size()) / 2, u' ') + text;
}

// ----- encoder

QByteArray EscPosTicketEncoder::encode(const TicketDocument& document) const {
    QByteArray out;
    // The reset clears modes that an earlier job may have left on.
    out += command({kEsc, '@'});
    for (const TicketLine& l : document.lines) {
        line(out, l);
    }
    // The last body line may have been bold or large, so both modes are switched off before the QR
    // code.
    out += command({kEsc, 'E', 0x00});
    out += command({kGs, '!', 0x00});
    out += qr(document.qrPayload);
    for (const TicketLine& l : document.footer) {
        line(out, l);
    }
    // Goes back to left alignment, then feeds three lines so that the cut falls below the footer.
    out += command({kEsc, 'a', 0x00});
    out += command({kEsc, 'd', 0x03});
    out += command({kGs, 'V', 0x42, 0x00});
    return out;
}

void EscPosTicketEncoder::line(QByteArray& out, const TicketLine& l) const {
    out += command({kEsc, 'a', alignCode(l.align)});
    out += command({kEsc, 'E', static_cast<char>(l.bold ? 0x01 : 0x00)});
    out += command({kGs, '!', static_cast<char>(l.large ? 0x11 : 0x00)});
    for (const PrintedRow& row : TicketTextRenderer(m_paper).printedRows(l)) {
        out += bytesOf(row.text);
        out += kLf;
    }
}

QByteArray EscPosTicketEncoder::qr(const QString& payload) const {
    // The data keeps its control characters: the store command announces its length.
    QByteArray data = bytesOf(toPrinterAscii(payload));
    if (data.size() > kMaxQrData) {
        // A longer length cannot be announced; the printer would read the rest as commands.
        data.truncate(kMaxQrData);
    }
    // The announced length also counts the three bytes that follow it in the store command. A
    // payload of 300 bytes gives 303, sent low byte first as 47 and 1.
    const qsizetype k = data.size() + 3;
    const char moduleSize = m_paper == PaperWidth::mm80 ? 0x06 : 0x05;
    QByteArray out;
    out += command({kEsc, 'a', 0x01});
    // Model, module size and error correction are set before the data is stored, and the symbol is
    // printed last from what was stored.
    out += command({kGs, '(', 'k', 0x04, 0x00, 0x31, 0x41, 0x32, 0x00});
    out += command({kGs, '(', 'k', 0x03, 0x00, 0x31, 0x43, moduleSize});
    out += command({kGs, '(', 'k', 0x03, 0x00, 0x31, 0x45, 0x31});
    out += command(
        {kGs, '(', 'k', static_cast<char>(k % 256), static_cast<char>(k / 256), 0x31, 0x50, 0x30});
    // The data must follow its header directly, since the printer takes the next bytes as the
    // symbol's content.
    out += data;
    out += command({kGs, '(', 'k', 0x03, 0x00, 0x31, 0x51, 0x30});
    out += kLf;
    return out;
}

}  // namespace tambelio
