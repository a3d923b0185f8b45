// windows.h first: the other Windows headers rely on its definitions.
#include <windows.h>

#include <dwmapi.h>

#include <cwchar>

#include "win32_platform.h"

#ifndef WM_DWMCOLORIZATIONCOLORCHANGED
#define WM_DWMCOLORIZATIONCOLORCHANGED 0x0320
#endif

namespace tambelio::win32 {

namespace {
// DWMWA_USE_IMMERSIVE_DARK_MODE
constexpr DWORD kImmersiveDarkMode = 20;
}  // namespace

void applyTitleBarTheme(void* windowHandle) {
    DWORD light = 1;
    DWORD size = sizeof(light);
    const LSTATUS status = ::RegGetValueW(
        HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
        L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &light, &size);
    if (status != ERROR_SUCCESS) {
        return;
    }
    const BOOL dark = light == 0 ? TRUE : FALSE;
    ::DwmSetWindowAttribute(static_cast<HWND>(windowHandle), kImmersiveDarkMode, &dark,
                            sizeof(dark));
}

bool isThemeChangeMessage(const void* msg) {
    const auto* m = static_cast<const MSG*>(msg);
    if (m->message == WM_DWMCOLORIZATIONCOLORCHANGED) {
        return true;
    }
    // Switching between light and dark app mode broadcasts this setting change.
    return m->message == WM_SETTINGCHANGE && m->lParam != 0 &&
           std::wcscmp(reinterpret_cast<const wchar_t*>(m->lParam), L"ImmersiveColorSet") == 0;
}

}  // namespace tambelio::win32
