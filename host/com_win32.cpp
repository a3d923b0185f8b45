#include <objbase.h>
#include <windows.h>

#include "win32_platform.h"

namespace tambelio::win32 {

bool initializeCom() {
    return SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
}

void uninitializeCom() {
    ::CoUninitialize();
}

}  // namespace tambelio::win32
