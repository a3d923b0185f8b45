// windows.h first: the other Windows headers rely on its definitions.
#include <windows.h>

#include <string>

#include "win32_platform.h"

namespace tambelio::win32 {

void* startRevealInExplorer(const std::wstring& path) {
    // A path cannot hold a double quote on Windows; refusing one keeps the argument whole.
    if (path.empty() || path.find(L'"') != std::wstring::npos) {
        return nullptr;
    }
    std::wstring command = L"explorer.exe /select,\"" + path + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &process)) {
        return nullptr;
    }
    ::CloseHandle(process.hThread);
    return process.hProcess;
}

void waitForProcessEnd(void* process, unsigned long milliseconds) {
    if (process == nullptr) {
        return;
    }
    // Explorer's exit status says nothing useful: only its end is awaited.
    ::WaitForSingleObject(static_cast<HANDLE>(process), milliseconds);
    ::CloseHandle(static_cast<HANDLE>(process));
}

}  // namespace tambelio::win32
