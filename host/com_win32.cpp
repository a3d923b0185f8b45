// windows.h first: the other Windows headers rely on its definitions.
#include <windows.h>

#include <objbase.h>

#include "win32_platform.h"

namespace tambelio::win32 {

bool initializeCom() {
    return SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
}

void uninitializeCom() {
    ::CoUninitialize();
}

}  // namespace tambelio::win32
