/*
 * Builds the two status requests for a serial printer and turns the bytes that come back into a
 * PrinterStatus. The completeness test and the decoding use the same filter, and answers are told
 * apart only by their order.
 */
#include "tickets/escpos_status.h"

namespace tambelio {

namespace {

constexpr int kAnswers = 2;

// Offline cause (n = 2).
constexpr unsigned kCoverOpen = 0x04;
constexpr unsigned kPaperEndStop = 0x20;
// Roll paper sensor (n = 4): bits 5 and 6 both set when the paper is out; one is enough.
constexpr unsigned kRollPaperEnd = 0x60;

QByteArray answersIn(const QByteArray& received) {
    QByteArray answers;
    for (const char byte : received) {
        if (isEscPosStatusByte(byte)) {
            answers.append(byte);
        }
    }
    return answers;
}

}  // namespace

QByteArray escPosStatusRequest() {
    // DLE EOT 2, DLE EOT 4.
    return QByteArray::fromHex("100402100404");
}

bool isEscPosStatusByte(char byte) {
    // 0x16 masked with 0x93 gives 0x12 and passes; the letter "A", 0x41, gives 0x01 and is
    // dropped.
    return (static_cast<unsigned char>(byte) & 0x93U) == 0x12U;
}

bool escPosStatusComplete(const QByteArray& received) {
    return answersIn(received).size() >= kAnswers;
}

PrinterStatus escPosStatusFromAnswer(const QByteArray& received) {
    const QByteArray answers = answersIn(received);
    if (answers.isEmpty()) {
        return PrinterStatus::faulty(PrinterFault::noAnswer, true);
    }
    const auto offline = static_cast<unsigned char>(answers.at(0));
    // A missing second answer counts as paper present, so the first alone decides.
    const unsigned paper = answers.size() > 1 ? static_cast<unsigned char>(answers.at(1)) : 0U;
    if ((offline & kPaperEndStop) != 0 || (paper & kRollPaperEnd) != 0) {
        return PrinterStatus::faulty(PrinterFault::paperEnd, true);
    }
    // Checked after the paper, so paper end wins when both are reported.
    if ((offline & kCoverOpen) != 0) {
        return PrinterStatus::faulty(PrinterFault::coverOpen, true);
    }
    return PrinterStatus::ready(true);
}

}  // namespace tambelio
