/*
 * Renders a candidate as one line of text, its score rounded to two decimals.
 */
#include "plaque/plate_models.h"

namespace tambelio {

QString PlateCandidate::toString() const {
    return QStringLiteral("PlateCandidate(%1, %2, score=%3, corr=%4)")
        .arg(text, format, QString::number(score, 'f', 2))
        .arg(corrections);
}

}  // namespace tambelio
