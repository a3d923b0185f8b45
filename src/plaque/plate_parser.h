#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "plaque/plate_models.h"

namespace tambelio {

// Turns free text standing for a licence plate, as a guard types it, into the display form of
// a plate of the country's formats ("11 AB 2345"). Pure computation.
class PlateParser {
public:
    explicit PlateParser(std::vector<PlateFormat> formats);

    // The four formats the application uses, in their tie-break order.
    static std::vector<PlateFormat> standardFormats();
    // Upper case, listed accents folded, A–Z 0–9 | ! $ kept, anything else a single space.
    static QString normalize(QStringView text);

    const std::vector<PlateFormat>& formats() const { return m_formats; }
    // Every reading of the text, best first.
    std::vector<PlateCandidate> candidates(QStringView text) const;
    // The display text of the best reading, or none.
    std::optional<QString> formatManualEntry(QStringView text) const;

    // The steps, exposed for tests.
    static QStringList tokensWithoutNoise(const QString& normalized);
    std::vector<PlateCandidate> matchTokens(const QStringList& tokens) const;

private:
    std::vector<PlateFormat> m_formats;
};

}  // namespace tambelio
