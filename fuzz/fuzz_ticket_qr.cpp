// tryParse on any text: it never fails, and what it accepts is in normal form.
#include "fuzz_input.h"
#include "tickets/ticket_qr.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = tambelio::fuzz::textFrom(data, size);
    const auto parsed = tambelio::TicketQr::tryParse(text);
    if (parsed) {
        // The base number is the key of the stay: letters, "-", at least six digits.
        if (!parsed->number.startsWith(parsed->baseNumber) || parsed->baseNumber.size() < 8 ||
            !parsed->baseNumber.contains(u'-')) {
            __builtin_trap();
        }
        // Parsing the normal form again gives the same stay.
        const auto again = tambelio::TicketQr::tryParse(parsed->number);
        if (!again || again->baseNumber != parsed->baseNumber || again->kind != parsed->kind) {
            __builtin_trap();
        }
    }
    return 0;
}
