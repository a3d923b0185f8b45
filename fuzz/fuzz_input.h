#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>

namespace tambelio::fuzz {

// The fuzzer's bytes as text. The first byte chooses the reading: raw UTF-16 code units (so
// unpaired surrogates and any control character reach the code) or UTF-8 (malformed
// sequences included).
inline QString textFrom(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return {};
    }
    const bool utf16 = (data[0] & 1) != 0;
    ++data;
    --size;
    if (utf16) {
        return QString(reinterpret_cast<const QChar*>(data), static_cast<qsizetype>(size / 2));
    }
    return QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

}  // namespace tambelio::fuzz
