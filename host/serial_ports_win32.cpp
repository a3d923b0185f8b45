// windows.h first: the other Windows headers rely on its definitions.
#include <windows.h>

#include "win32_platform.h"

namespace tambelio::win32 {

std::vector<ComPort> serialComPorts() {
    std::vector<ComPort> ports;
    HKEY key = nullptr;
    // Each value under this key has the device as its name and the COM port as its data. If the
    // key cannot be opened, the list is empty.
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ,
                        &key) != ERROR_SUCCESS) {
        return ports;
    }
    for (DWORD index = 0;; ++index) {
        wchar_t device[256];
        // The call overwrites both lengths, so they are set again in each round; this one counts
        // characters, nameBytes counts bytes.
        DWORD deviceLength = 256;
        wchar_t name[64];
        DWORD nameBytes = sizeof(name);
        DWORD type = 0;
        const LSTATUS status = ::RegEnumValueW(key, index, device, &deviceLength, nullptr, &type,
                                               reinterpret_cast<BYTE*>(name), &nameBytes);
        if (status == ERROR_NO_MORE_ITEMS) {
            break;
        }
        if (status != ERROR_SUCCESS || type != REG_SZ) {
            continue;
        }
        // "COM5" stored with its terminator is 10 bytes, so 5 characters; the loop below trims it
        // to 4.
        const size_t chars = nameBytes / sizeof(wchar_t);
        std::wstring comName(name, chars);
        while (!comName.empty() && comName.back() == L'\0') {
            comName.pop_back();
        }
        ports.push_back({std::wstring(device, deviceLength), comName});
    }
    ::RegCloseKey(key);
    return ports;
}

}  // namespace tambelio::win32
