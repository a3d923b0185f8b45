// The Windows-only services of win32_platform.h have nothing to do elsewhere.
#include "win32_platform.h"

namespace tambelio::win32 {

void attachConsole() {
}
bool initializeCom() {
    return true;
}
void uninitializeCom() {
}
void applyTitleBarTheme(void*) {
}
bool isThemeChangeMessage(const void*) {
    return false;
}
std::vector<std::string> commandLineArgumentsUtf8() {
    return {};
}
void* startRevealInExplorer(const std::wstring&) {
    return nullptr;
}
void waitForProcessEnd(void*, unsigned long) {
}
std::vector<ComPort> serialComPorts() {
    return {};
}

}  // namespace tambelio::win32
