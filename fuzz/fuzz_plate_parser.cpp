// normalize and formatManualEntry on any text.
#include "fuzz_input.h"
#include "plaque/plate_parser.h"

// A broken rule traps, which the fuzzer reports as a crash. The parser is static, so it is built
// for the first input and serves all later ones.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const tambelio::PlateParser parser(tambelio::PlateParser::standardFormats());
    const QString text = tambelio::fuzz::textFrom(data, size);
    const QString normalized = tambelio::PlateParser::normalize(text);
    for (QChar c : normalized) {
        // Cleaning keeps only A–Z, 0–9, the three signs and single spaces.
        const bool allowed = (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u' ' ||
                             c == u'|' || c == u'!' || c == u'$';
        if (!allowed) {
            __builtin_trap();
        }
    }
    // No value means the entry was refused, which is fine; an accepted plate has 1 to 13
    // characters.
    if (const auto plate = parser.formatManualEntry(text)) {
        if (plate->isEmpty() || plate->size() > 13) {
            __builtin_trap();
        }
    }
    return 0;
}
