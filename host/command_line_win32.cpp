// windows.h first: the other Windows headers rely on its definitions.
#include <windows.h>

#include <shellapi.h>

#include "win32_platform.h"

namespace tambelio::win32 {

// Splits the process's UTF-16 command line and skips the program name. The list is empty when the
// split fails.
std::vector<std::string> commandLineArgumentsUtf8() {
    std::vector<std::string> out;
    int count = 0;
    wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (argv == nullptr) {
        return out;
    }
    for (int i = 1; i < count; ++i) {
        // The first call only measures. With a length of -1 the terminating NUL is counted: "abc"
        // gives 4 and ends as 3 characters. Invalid UTF-16 gives 0, which leaves an empty string
        // in that position.
        const int bytes = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, argv[i], -1, nullptr,
                                                0, nullptr, nullptr);
        std::string utf8;
        if (bytes > 0) {
            utf8.resize(static_cast<size_t>(bytes));
            ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, argv[i], -1, utf8.data(), bytes,
                                  nullptr, nullptr);
            utf8.resize(static_cast<size_t>(bytes) - 1);  // the terminating NUL
        }
        out.push_back(std::move(utf8));
    }
    ::LocalFree(argv);
    return out;
}

}  // namespace tambelio::win32
