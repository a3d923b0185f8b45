#pragma once

#include <QString>
#include <array>
#include <optional>

namespace tambelio {

// Paper of the receipt printer; the columns are those of a normal-size row.
enum class PaperWidth { mm58, mm80 };

struct PaperWidthInfo {
    PaperWidth value;
    const char16_t* name;  // stored in the printer preferences
    const char16_t* label;
    int columns;
};

inline constexpr std::array<PaperWidthInfo, 2> kPaperWidths{{
    {PaperWidth::mm58, u"mm58", u"58 mm", 32},
    {PaperWidth::mm80, u"mm80", u"80 mm", 48},
}};

const PaperWidthInfo& info(PaperWidth paper);
QString name(PaperWidth paper);
QString label(PaperWidth paper);
int columns(PaperWidth paper);
// The value whose name is exactly `name`; mm58 for any other text or none.
PaperWidth paperWidthFromName(const std::optional<QString>& name);

}  // namespace tambelio
