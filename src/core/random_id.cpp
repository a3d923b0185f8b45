/*
 * Draws each character independently from a 32-character alphabet, so the default 10 characters
 * carry 50 bits of randomness.
 */
#include "core/random_id.h"

#include <QRandomGenerator>

namespace tambelio {

QString randomId(int length) {
    static_assert(sizeof(kRandomIdAlphabet) - 1 == 32);
    QString id;
    id.reserve(length);
    QRandomGenerator* source = QRandomGenerator::system();
    for (int i = 0; i < length; ++i) {
        id += QLatin1Char(kRandomIdAlphabet[source->bounded(32)]);
    }
    return id;
}

}  // namespace tambelio
