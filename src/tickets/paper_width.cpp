/*
 * Looks paper widths up in kPaperWidths, by value for name, label and column count, or by stored
 * name for the value, with the 58 mm entry as the fallback both ways.
 */
#include "tickets/paper_width.h"

namespace tambelio {

const PaperWidthInfo& info(PaperWidth paper) {
    for (const auto& entry : kPaperWidths) {
        if (entry.value == paper) {
            return entry;
        }
    }
    // Reached only for a value that has no table entry, such as a cast integer.
    return kPaperWidths.front();
}

QString name(PaperWidth paper) {
    return QString::fromUtf16(info(paper).name);
}

QString label(PaperWidth paper) {
    return QString::fromUtf16(info(paper).label);
}

int columns(PaperWidth paper) {
    return info(paper).columns;
}

PaperWidth paperWidthFromName(const std::optional<QString>& name) {
    if (name) {
        for (const auto& entry : kPaperWidths) {
            if (*name == QStringView(entry.name)) {
                return entry.value;
            }
        }
    }
    return PaperWidth::mm58;
}

}  // namespace tambelio
