#pragma once

// Windows-only services of the host. Built from *_win32.cpp files without Qt; on other
// systems the functions do nothing (platform_posix.cpp).

#include <string>
#include <vector>

namespace tambelio::win32 {

// Keeps the parent's console when started from one; with a debugger and no console, opens
// one and points the standard streams at it.
void attachConsole();

// Single-threaded COM apartment for the main thread.
bool initializeCom();
void uninitializeCom();

// Dark title bar when "AppsUseLightTheme" is 0, light otherwise; nothing when unreadable.
void applyTitleBarTheme(void* windowHandle);
// True for the messages after which the title-bar theme must be applied again.
bool isThemeChangeMessage(const void* msg);

// The process's arguments from the first on, each UTF-16 → UTF-8; "" where that fails.
std::vector<std::string> commandLineArgumentsUtf8();

// "explorer.exe /select,<path>"; false when it could not be started.
bool revealInExplorer(const std::wstring& path);

struct ComPort {
    std::wstring device;  // \Device\BthModem0
    std::wstring name;    // COM5
};
// The serial ports the registry lists under HARDWARE\DEVICEMAP\SERIALCOMM.
std::vector<ComPort> serialComPorts();

}  // namespace tambelio::win32
