/*
 * Decodes a byte stream into jobs of rows and QR symbols, keeping the alignment, emphasis and size
 * in force as a printer would. run() expects ESC @ and hands over to readJob(), which collects
 * text itself and passes commands to command() and, for GS ( k, to qrFunction(). The methods share
 * one position and one error text. The first error ends the reading and drops the job it occurred
 * in, while jobs finished earlier stay in the result.
 */
#include "escpos_reader.h"

namespace tambelio::testing {

namespace {

constexpr unsigned char kLf = 0x0A;
constexpr unsigned char kEsc = 0x1B;
constexpr unsigned char kGs = 0x1D;

// What the printer holds between commands of one job.
struct PrinterState {
    TicketAlign align = TicketAlign::left;
    bool bold = false;
    bool large = false;
    QByteArray row;
    bool inRow = false;
    // Optional because a store of zero bytes is valid and differs from no store at all. It
    // survives a print, so one store can serve several symbols.
    std::optional<QByteArray> stored;
    // Printer defaults until a command sets them.
    int model = 2;
    int moduleSize = 3;
    char level = 'L';
};

class Reader {
public:
    explicit Reader(const QByteArray& bytes) : m_bytes(bytes) {}

    // Empty input gives no job and no error, since the loop body does not run.
    EscPosReading run() {
        EscPosReading reading;
        while (m_error.isEmpty() && m_pos < m_bytes.size()) {
            if (!(byte(m_pos) == kEsc && m_pos + 1 < m_bytes.size() && byte(m_pos + 1) == '@')) {
                fail(m_pos, QStringLiteral("a job must start with ESC @"));
                break;
            }
            m_pos += 2;
            EscPosJob job;
            if (readJob(job)) {
                reading.jobs.push_back(std::move(job));
            }
        }
        reading.error = m_error;
        return reading;
    }

private:
    // Up to and including the cut; false on an error.
    bool readJob(EscPosJob& job) {
        PrinterState state;
        while (m_error.isEmpty()) {
            if (m_pos >= m_bytes.size()) {
                fail(m_pos, state.inRow ? QStringLiteral("row not ended by a line feed")
                                        : QStringLiteral("job not ended by a cut"));
                break;
            }
            const auto b = byte(m_pos);
            // A line feed without text gives an empty row; the one after a QR print is read this
            // way.
            if (b == kLf) {
                job.rows.push_back(
                    {QString::fromLatin1(state.row), state.align, state.bold, state.large});
                state.row.clear();
                state.inRow = false;
                ++m_pos;
            } else if (b >= 0x20 && b <= 0x7E) {
                state.row += static_cast<char>(b);
                state.inRow = true;
                ++m_pos;
            } else if (b != kEsc && b != kGs) {
                // Tested before inRow, so a tab after "A" is reported as a control byte and not as
                // a command inside a row.
                fail(m_pos, QStringLiteral("control or non-ASCII byte %1").arg(hex(m_pos, 1)));
            } else if (state.inRow) {
                fail(m_pos, QStringLiteral("command inside a row: %1").arg(hex(m_pos, 2)));
            } else if (command(state, job)) {
                // false covers both an ordinary command and a failed one; the loop condition tells
                // them apart through m_error.
                return true;
            }
        }
        return false;
    }

    // Bytes of the known command at m_pos, its parameters included; 0 when unknown.
    qsizetype commandLength() const {
        if (m_pos + 1 >= m_bytes.size()) {
            return 0;
        }
        const auto b = byte(m_pos);
        const auto c = byte(m_pos + 1);
        if (b == kEsc && c == '@') {
            return 2;
        }
        if ((b == kEsc && (c == 'a' || c == 'E' || c == 'd')) || (b == kGs && c == '!')) {
            return 3;
        }
        if (b == kGs && c == 'V') {
            return 4;
        }
        // The length bytes must be present before they are read; a shorter header counts as
        // unknown. With pL pH = 2E 00 the command takes 5 + 46 = 51 bytes.
        if (b == kGs && c == '(' && m_pos + 4 < m_bytes.size() && byte(m_pos + 2) == 'k') {
            return 5 + byte(m_pos + 3) + 256 * byte(m_pos + 4);
        }
        return 0;
    }

    // One command; true when it was the cut that ends the job.
    bool command(PrinterState& state, EscPosJob& job) {
        const qsizetype start = m_pos;
        const qsizetype length = commandLength();
        if (length == 0) {
            fail(start, QStringLiteral("unknown command %1").arg(hex(start, 3)));
            return false;
        }
        // Also keeps the reads of the second and third parameter bytes below inside the data.
        if (start + length > m_bytes.size()) {
            fail(start, QStringLiteral("command cut short: %1").arg(hex(start, length)));
            return false;
        }
        m_pos += length;
        const auto b = byte(start);
        const auto c = byte(start + 1);
        const auto n = length > 2 ? byte(start + 2) : 0;
        if (b == kEsc && c == '@') {
            fail(start, QStringLiteral("ESC @ inside a job: the previous one was not cut"));
        } else if (b == kEsc && c == 'a') {
            if (n > 2) {
                fail(start, QStringLiteral("alignment %1").arg(n));
            } else {
                // Relies on TicketAlign numbering left, center and right as 0, 1 and 2, like the
                // command.
                state.align = static_cast<TicketAlign>(n);
            }
        } else if (b == kEsc && c == 'E') {
            if (n > 1) {
                fail(start, QStringLiteral("emphasis %1").arg(n));
            } else {
                state.bold = n == 1;
            }
        } else if (b == kGs && c == '!') {
            // The high half of the byte is the extra width and the low half the extra height, so
            // 0x11 doubles both and 0x01, height alone, is refused.
            if (n != 0x00 && n != 0x11) {
                fail(start, QStringLiteral("character size %1").arg(hex(start + 2, 1)));
            } else {
                state.large = n == 0x11;
            }
        } else if (b == kEsc && c == 'd') {
            job.feedLines += n;
        } else if (b == kGs && c == 'V') {
            if (n != 66) {
                fail(start, QStringLiteral("cut mode %1").arg(n));
                return false;
            }
            job.cutFeed = byte(start + 3);
            return true;
        } else {
            // Only GS ( k remains here. Its five header bytes are skipped and length - 5 parameter
            // bytes passed on.
            qrFunction(start, m_bytes.mid(start + 5, length - 5), state, job);
        }
        return false;
    }

    // GS ( k: params = cn fn and the function's own bytes.
    void qrFunction(qsizetype start, const QByteArray& params, PrinterState& state,
                    EscPosJob& job) {
        if (params.size() < 2 || static_cast<unsigned char>(params[0]) != 49) {
            fail(start, QStringLiteral("not a QR command: %1").arg(hex(start, 7)));
            return;
        }
        const auto fn = static_cast<unsigned char>(params[1]);
        const QByteArray p = params.mid(2);
        // Each size is tested before the bytes are read. The parameter is an ASCII digit, so 32 00
        // gives '2' - '0' = 2.
        if (fn == 65 && p.size() == 2 && p[0] >= '1' && p[0] <= '3' && p[1] == 0) {
            state.model = p[0] - '0';
        } else if (fn == 67 && p.size() == 1 && p[0] >= 1 && p[0] <= 16) {
            state.moduleSize = p[0];
        } else if (fn == 69 && p.size() == 1 && p[0] >= '0' && p[0] <= '3') {
            // The digit indexes the letters: '1' gives 'M'.
            state.level = "LMQH"[p[0] - '0'];
        } else if (fn == 80 && p.size() >= 1 && p[0] == '0') {
            state.stored = p.mid(1);
        } else if (fn == 81 && p.size() == 1 && p[0] == '0') {
            if (!state.stored) {
                fail(start, QStringLiteral("QR print without stored data"));
                return;
            }
            // The symbol copies the state, so later commands do not alter it. job.rows holds the
            // finished rows, which fixes the symbol's place among them.
            job.symbols.push_back({*state.stored, state.model, state.moduleSize, state.level,
                                   state.align, static_cast<qsizetype>(job.rows.size())});
        } else {
            fail(start, QStringLiteral("unknown QR function %1 with %2 parameter bytes")
                            .arg(fn)
                            .arg(p.size()));
        }
    }

    unsigned char byte(qsizetype at) const { return static_cast<unsigned char>(m_bytes[at]); }

    QString hex(qsizetype at, qsizetype count) const {
        return QString::fromLatin1(m_bytes.mid(at, count).toHex(' ').toUpper());
    }

    // Keeps the first error only.
    void fail(qsizetype at, const QString& what) {
        if (m_error.isEmpty()) {
            m_error = QStringLiteral("offset %1: %2").arg(at).arg(what);
        }
    }

    // A reference, so the bytes must outlive the Reader; readEscPos() builds and runs it in one
    // expression.
    const QByteArray& m_bytes;
    qsizetype m_pos = 0;
    QString m_error;
};

// With 7 rows and the first symbol after 5 of them, the parts hold 5 and 2 rows. Without a symbol
// the split is at the end and the second part is empty.
std::vector<EscPosRow> rowsSplit(const EscPosJob& job, bool before) {
    const auto split = job.symbols.empty() ? static_cast<qsizetype>(job.rows.size())
                                           : job.symbols.front().rowsBefore;
    return before ? std::vector<EscPosRow>(job.rows.begin(), job.rows.begin() + split)
                  : std::vector<EscPosRow>(job.rows.begin() + split, job.rows.end());
}

}  // namespace

std::vector<EscPosRow> EscPosJob::rowsBeforeSymbol() const {
    return rowsSplit(*this, true);
}

std::vector<EscPosRow> EscPosJob::rowsAfterSymbol() const {
    return rowsSplit(*this, false);
}

EscPosReading readEscPos(const QByteArray& bytes) {
    return Reader(bytes).run();
}

}  // namespace tambelio::testing
