// windows.h first: the other Windows headers rely on its definitions.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <iostream>

#include "win32_platform.h"

namespace tambelio::win32 {

// Uses the console of the parent process when there is one. A new console is opened only when
// attaching fails and a debugger is present; the streams are redirected only in that case.
void attachConsole() {
    if (::AttachConsole(ATTACH_PARENT_PROCESS) || !::IsDebuggerPresent()) {
        return;
    }
    if (!::AllocConsole()) {
        return;
    }
    FILE* unused = nullptr;
    if (freopen_s(&unused, "CONOUT$", "w", stdout) != 0) {
        _dup2(_fileno(stdout), 1);
    }
    if (freopen_s(&unused, "CONOUT$", "w", stderr) != 0) {
        _dup2(_fileno(stdout), 2);
    }
    std::ios::sync_with_stdio();
}

}  // namespace tambelio::win32
