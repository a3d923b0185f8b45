#pragma once

#include <QSettings>
#include <QString>
#include <memory>

#include "plaque/plate_ocr_service.h"
#include "plaque/plate_parser.h"
#include "plaque/plate_photo_store.h"
#include "support/scripted_printer_api.h"
#include "tickets/bluetooth_printer.h"

namespace tambelio::testing {

// The services a controller holds besides the store and auth, as start-up builds them, with a
// scripted printer back-end.
struct ControllerServices {
    PlateParser parser{PlateParser::standardFormats()};
    PlateOcrService ocr{parser};
    PlatePhotoStore photos;
    QSettings preferences;
    BluetoothThermalPrinter printer;

    // `api` is the printer back-end: the scripted one unless a test brings the real one.
    ControllerServices(const QString& dataDirectory, Clock clock,
                       std::unique_ptr<BluetoothPrinterApi> api = nullptr)
        : photos(dataDirectory, 7),
          preferences(dataDirectory + QStringLiteral("/preferences.ini"), QSettings::IniFormat),
          printer(api ? std::move(api) : std::make_unique<ScriptedPrinterApi>(), preferences,
                  std::move(clock)) {}
};

}  // namespace tambelio::testing
