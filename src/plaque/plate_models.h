#pragma once

#include <QString>
#include <optional>
#include <vector>

namespace tambelio {

// What a group of a plate accepts.
enum class PlateSlot { digit, letter };

// One run of characters of a plate, min to max long (both included).
struct PlateGroup {
    PlateSlot slot;
    int minLength;
    int maxLength;
};

struct PlateFormat {
    QString name;
    std::vector<PlateGroup> groups;
    // Fixed text the plate starts with ("CD"); none for ordinary plates.
    std::optional<QString> prefix;
};

// One way of reading a text as a plate.
struct PlateCandidate {
    QString text;    // display form: "11 AB 2345"
    QString format;  // name of the format that matched
    double score = 0;
    int corrections = 0;

    // PlateCandidate(11 AB 2345, BF standard, score=0.75, corr=0), for diagnostics.
    QString toString() const;
    bool operator==(const PlateCandidate&) const = default;
};

}  // namespace tambelio
