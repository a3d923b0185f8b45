// windows.h first: the other Windows headers rely on its definitions.
#include <windows.h>

#include <cstdint>
#include <cstdio>

#include "core/stack_trace_win32.h"

namespace tambelio::win32 {

std::vector<std::string> stackFrames(int skipFrames) {
    // The array bounds the depth: at most 64 frames are reported, and deeper ones are dropped.
    void* addresses[64];
    // Frame 0 is this function itself.
    const USHORT count =
        ::RtlCaptureStackBackTrace(static_cast<DWORD>(1 + skipFrames), 64, addresses, nullptr);
    std::vector<std::string> frames;
    frames.reserve(count);
    for (USHORT i = 0; i < count; ++i) {
        HMODULE module = nullptr;
        // An address outside any module keeps "?" and a null module, so its offset is the full
        // address.
        char name[MAX_PATH] = "?";
        // UNCHANGED_REFCOUNT takes no reference on the module, so there is no handle to release.
        if (::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                     GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                 static_cast<LPCSTR>(addresses[i]), &module) &&
            ::GetModuleFileNameA(module, name, MAX_PATH) == 0) {
            name[0] = '?';
            name[1] = '\0';
        }
        // Ends just after the last separator: "C:\app\core.dll" gives "core.dll".
        const char* base = name;
        for (const char* c = name; *c != '\0'; ++c) {
            if (*c == '\\' || *c == '/') {
                base = c + 1;
            }
        }
        // A module handle is its load address, so the difference stays the same wherever the
        // module is loaded.
        const auto offset = reinterpret_cast<std::uintptr_t>(addresses[i]) -
                            reinterpret_cast<std::uintptr_t>(module);
        char frame[MAX_PATH + 32];
        std::snprintf(frame, sizeof frame, "%s+0x%llx", base,
                      static_cast<unsigned long long>(offset));
        frames.emplace_back(frame);
    }
    return frames;
}

}  // namespace tambelio::win32
