// windows.h first: the other Windows headers rely on its definitions.
#include <windows.h>

#include <string>

#include "win32_platform.h"

namespace tambelio::win32 {

bool revealInExplorer(const std::wstring& path) {
    // A path cannot hold a double quote on Windows; refusing one keeps the argument whole.
    if (path.empty() || path.find(L'"') != std::wstring::npos) {
        return false;
    }
    std::wstring command = L"explorer.exe /select,\"" + path + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &process)) {
        return false;
    }
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return true;
}

}  // namespace tambelio::win32
