#pragma once

// The Windows calls of the printer back-end, built without Qt. Each blocks; the callers run
// them on a thread of their own with copied data.

#include <cstdint>
#include <string>
#include <vector>

namespace tambelio::win32 {

// Names of the installed printers (EnumPrintersW, local and connections, level 4); empty on
// any failure.
std::vector<std::wstring> printerNames();

// A raw spooler job "TAMBELIO ticket"; true when every byte was written.
bool rawPrint(const std::wstring& printerName, const std::vector<std::uint8_t>& bytes);

// The spooler's condition of a printer, from PRINTER_INFO_2's Status and Attributes; the most
// precise first when several hold.
enum class SpoolerCondition { unknown, ready, paperOut, doorOpen, offline, paused, error };

// unknown when the printer cannot be opened or read.
SpoolerCondition printerCondition(const std::wstring& printerName);

// Sends `request` to \\.\<port> and reads the answer: up to `answerSize` bytes, waiting at
// most `answerWaitMs` for them. Empty when the port cannot be opened or nothing came.
std::vector<std::uint8_t> comExchange(const std::wstring& portName,
                                      const std::vector<std::uint8_t>& request,
                                      std::size_t answerSize, unsigned answerWaitMs);

// Writes to \\.\<port> as Windows has the port set up; true when every byte was written.
bool comWrite(const std::wstring& portName, const std::vector<std::uint8_t>& bytes);

}  // namespace tambelio::win32
