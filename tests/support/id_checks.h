#pragma once

#include <QString>

#include "core/random_id.h"

namespace tambelio::testing {

// True when every character of `id` is one that randomId draws from.
inline bool fromRandomIdAlphabet(const QString& id) {
    const QString alphabet = QString::fromLatin1(kRandomIdAlphabet);
    for (QChar c : id) {
        if (!alphabet.contains(c)) {
            return false;
        }
    }
    return true;
}

}  // namespace tambelio::testing
