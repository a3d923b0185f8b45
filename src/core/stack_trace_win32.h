#pragma once

#include <string>
#include <vector>

namespace tambelio::win32 {

// The caller's frames, innermost first, each as "module+0xoffset": MinGW builds carry no symbol
// table that Windows could read, and an offset in a named module is what a debugger needs.
// No Qt here: built by the MinGW check.
std::vector<std::string> stackFrames(int skipFrames);

}  // namespace tambelio::win32
