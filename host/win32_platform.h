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

// Starts "explorer.exe /select,"<path>"" and returns its process handle, to be given to
// waitForProcessEnd; null when it could not be started.
void* startRevealInExplorer(const std::wstring& path);
// Blocks until the process ends or `milliseconds` pass, then closes its handle.
void waitForProcessEnd(void* process, unsigned long milliseconds);

struct ComPort {
    std::wstring device;  // \Device\BthModem0
    std::wstring name;    // COM5
};
// The serial ports the registry lists under HARDWARE\DEVICEMAP\SERIALCOMM.
std::vector<ComPort> serialComPorts();

}  // namespace tambelio::win32
