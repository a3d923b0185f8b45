#pragma once

#include "plaque/plate_parser.h"

namespace tambelio {

// Carries the application's one plate parser to the entry screen, which formats typed plates
// with it. No text is recognised from images in this application.
class PlateOcrService {
public:
    explicit PlateOcrService(const PlateParser& parser) : m_parser(parser) {}
    const PlateParser& parser() const { return m_parser; }

private:
    const PlateParser& m_parser;
};

}  // namespace tambelio
