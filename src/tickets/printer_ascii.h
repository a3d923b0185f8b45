#pragma once

#include <QString>

namespace tambelio {

// 7-bit ASCII, one unit for one unit: the accented letters of French lose their accent, every
// other unit above 127 becomes "?", units 0–127 (control characters too) are kept.
QString toPrinterAscii(const QString& text);

// Like toPrinterAscii, and every control character (0–31, 127) becomes "?" as well: a printed
// row carries no printer command, whatever a plate or a parking name holds.
QString toPrinterRow(const QString& text);

}  // namespace tambelio
