// windows.h first: the other Windows headers rely on its definitions.
#include <windows.h>

#include <winspool.h>

#include "tickets/windows_printer_win32.h"

#include <algorithm>

namespace tambelio::win32 {

// Asks twice: the first call has no buffer and only reports the bytes needed, the second fills a
// buffer of that size. An empty list can mean no printers or a failed call; the caller cannot tell
// which.
std::vector<std::wstring> printerNames() {
    std::vector<std::wstring> names;
    const DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
    DWORD needed = 0;
    DWORD count = 0;
    ::EnumPrintersW(flags, nullptr, 4, nullptr, 0, &needed, &count);
    if (needed == 0) {
        return names;
    }
    // `needed` counts bytes, not records: the buffer holds the records and also the strings their
    // name pointers refer to. The names must therefore be copied out before it is destroyed.
    std::vector<BYTE> buffer(needed);
    if (!::EnumPrintersW(flags, nullptr, 4, buffer.data(), needed, &needed, &count)) {
        return names;
    }
    const auto* info = reinterpret_cast<const PRINTER_INFO_4W*>(buffer.data());
    for (DWORD i = 0; i < count; ++i) {
        if (info[i].pPrinterName != nullptr) {
            names.emplace_back(info[i].pPrinterName);
        }
    }
    return names;
}

// Sends the bytes as one spooler job. True means the spooler took them all, not that paper came
// out.
bool rawPrint(const std::wstring& printerName, const std::vector<std::uint8_t>& bytes) {
    HANDLE printer = nullptr;
    std::wstring name = printerName;
    if (!::OpenPrinterW(name.data(), &printer, nullptr)) {
        return false;
    }
    wchar_t documentName[] = L"TAMBELIO ticket";
    // RAW has the spooler pass the bytes on as they are, so printer commands among them are not
    // rendered as text.
    wchar_t dataType[] = L"RAW";
    DOC_INFO_1W document{};
    document.pDocName = documentName;
    document.pOutputFile = nullptr;
    document.pDatatype = dataType;
    // Zero means no job was started, so there is nothing to end and only the handle is released.
    if (::StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&document)) == 0) {
        ::ClosePrinter(printer);
        return false;
    }
    ::StartPagePrinter(printer);
    std::vector<std::uint8_t> copy = bytes;
    DWORD written = 0;
    const BOOL ok = ::WritePrinter(printer, copy.data(), static_cast<DWORD>(copy.size()), &written);
    ::EndPagePrinter(printer);
    ::EndDocPrinter(printer);
    ::ClosePrinter(printer);
    return ok && written == copy.size();
}

// Any failure to open or query the printer gives `unknown`, never a fault condition.
SpoolerCondition printerCondition(const std::wstring& printerName) {
    HANDLE printer = nullptr;
    std::wstring name = printerName;
    if (!::OpenPrinterW(name.data(), &printer, nullptr)) {
        return SpoolerCondition::unknown;
    }
    DWORD needed = 0;
    ::GetPrinterW(printer, 2, nullptr, 0, &needed);
    if (needed == 0) {
        ::ClosePrinter(printer);
        return SpoolerCondition::unknown;
    }
    std::vector<BYTE> buffer(needed);
    const BOOL read = ::GetPrinterW(printer, 2, buffer.data(), needed, &needed);
    ::ClosePrinter(printer);
    if (!read) {
        return SpoolerCondition::unknown;
    }
    // `Status` is a set of bits and several may be on, so the order of the tests decides: paper
    // out together with offline gives `paperOut`, paused together with error gives `paused`.
    const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
    const DWORD status = info->Status;
    if ((status & (PRINTER_STATUS_PAPER_OUT | PRINTER_STATUS_PAPER_PROBLEM)) != 0) {
        return SpoolerCondition::paperOut;
    }
    if ((status & PRINTER_STATUS_DOOR_OPEN) != 0) {
        return SpoolerCondition::doorOpen;
    }
    // "Use printer offline" is an attribute of the queue rather than a status bit, so both fields
    // are checked.
    if ((status & (PRINTER_STATUS_OFFLINE | PRINTER_STATUS_NOT_AVAILABLE |
                   PRINTER_STATUS_SERVER_UNKNOWN)) != 0 ||
        (info->Attributes & PRINTER_ATTRIBUTE_WORK_OFFLINE) != 0) {
        return SpoolerCondition::offline;
    }
    if ((status & (PRINTER_STATUS_PAUSED | PRINTER_STATUS_PENDING_DELETION)) != 0) {
        return SpoolerCondition::paused;
    }
    if ((status & (PRINTER_STATUS_ERROR | PRINTER_STATUS_PAPER_JAM |
                   PRINTER_STATUS_USER_INTERVENTION)) != 0) {
        return SpoolerCondition::error;
    }
    // Bits not tested above, such as busy or printing, still count as ready.
    return SpoolerCondition::ready;
}

namespace {

// Binary transfer at the port's own speed and framing. Applying them again also puts a port that
// an emulation maps onto a terminal (Wine) in raw mode: no echo, no line editing.
void keepBinary(HANDLE port) {
    DCB settings{};
    settings.DCBlength = sizeof settings;
    // The settings are read first so that speed, parity and stop bits are written back unchanged;
    // if they cannot be read, the port is left as it is.
    if (::GetCommState(port, &settings)) {
        settings.fBinary = TRUE;
        ::SetCommState(port, &settings);
    }
}

}  // namespace

// Returns at most `answerSize` bytes, fewer if the wait ends first. Empty covers a port that does
// not open, an incomplete write and silence alike.
std::vector<std::uint8_t> comExchange(const std::wstring& portName,
                                      const std::vector<std::uint8_t>& request,
                                      std::size_t answerSize, unsigned answerWaitMs) {
    std::vector<std::uint8_t> answer;
    // The device prefix is required from COM10 upwards and also works below: COM12 becomes
    // \\.\COM12.
    const std::wstring path = L"\\\\.\\" + portName;
    HANDLE port = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (port == INVALID_HANDLE_VALUE || port == nullptr) {
        return answer;
    }
    keepBinary(port);
    COMMTIMEOUTS saved{};
    const bool restore = ::GetCommTimeouts(port, &saved) != 0;
    // Each read returns when its bytes came or the wait is over; writes are bounded the same.
    COMMTIMEOUTS bounded{};
    bounded.ReadTotalTimeoutConstant = answerWaitMs;
    bounded.WriteTotalTimeoutConstant = answerWaitMs;
    ::SetCommTimeouts(port, &bounded);
    // Bytes that came before the request are not its answer.
    ::PurgeComm(port, PURGE_RXCLEAR);
    std::vector<std::uint8_t> copy = request;
    DWORD written = 0;
    if (::WriteFile(port, copy.data(), static_cast<DWORD>(copy.size()), &written, nullptr) &&
        written == copy.size()) {
        // The clock starts after the write, which has its own limit; with a wait of 500 ms the
        // exchange can take about a second.
        const ULONGLONG deadline = ::GetTickCount64() + answerWaitMs;
        while (answer.size() < answerSize) {
            const ULONGLONG now = ::GetTickCount64();
            if (now >= deadline) {
                break;
            }
            // Each read gets only the time left: if a byte came after 200 of 500 ms, the next read
            // waits 300. The value cannot be 0 here, which would mean no timeout.
            bounded.ReadTotalTimeoutConstant = static_cast<DWORD>(deadline - now);
            ::SetCommTimeouts(port, &bounded);
            std::uint8_t buffer[16];
            const DWORD wanted = static_cast<DWORD>(
                std::min<std::size_t>(answerSize - answer.size(), sizeof buffer));
            DWORD read = 0;
            // A read that times out succeeds with 0 bytes, so both cases end the loop and keep
            // what has arrived.
            if (!::ReadFile(port, buffer, wanted, &read, nullptr) || read == 0) {
                break;
            }
            answer.insert(answer.end(), buffer, buffer + read);
        }
    }
    ::PurgeComm(port, PURGE_TXCLEAR | PURGE_RXCLEAR);
    if (restore) {
        ::SetCommTimeouts(port, &saved);
    }
    ::CloseHandle(port);
    return answer;
}

// Opens the port for writing only, as no answer is read, and holds it just for this call. A
// partial write returns false although some bytes may have gone out.
bool comWrite(const std::wstring& portName, const std::vector<std::uint8_t>& bytes) {
    const std::wstring path = L"\\\\.\\" + portName;
    HANDLE port = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (port == INVALID_HANDLE_VALUE || port == nullptr) {
        return false;
    }
    keepBinary(port);
    std::vector<std::uint8_t> copy = bytes;
    DWORD written = 0;
    const BOOL ok =
        ::WriteFile(port, copy.data(), static_cast<DWORD>(copy.size()), &written, nullptr);
    ::CloseHandle(port);
    return ok && written == copy.size();
}

}  // namespace tambelio::win32
