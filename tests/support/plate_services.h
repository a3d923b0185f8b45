#pragma once

#include <QString>

#include "plaque/plate_ocr_service.h"
#include "plaque/plate_parser.h"
#include "plaque/plate_photo_store.h"

namespace tambelio::testing {

// The plate services as start-up builds them, for a controller under test.
struct PlateServices {
    PlateParser parser{PlateParser::standardFormats()};
    PlateOcrService ocr{parser};
    PlatePhotoStore photos;

    explicit PlateServices(const QString& dataDirectory) : photos(dataDirectory, 7) {}
};

}  // namespace tambelio::testing
