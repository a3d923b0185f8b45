/*
 * Defines the constructor and destructor where the service types are complete, because a
 * unique_ptr can only destroy an object whose full type is known.
 */
#include "app/app_services.h"

#include <SQLiteCpp/Database.h>

#include "backup/backup_service.h"
#include "core/app_controller.h"
#include "core/auth.h"
#include "core/park_store.h"
#include "plaque/plate_ocr_service.h"
#include "plaque/plate_parser.h"
#include "plaque/plate_photo_store.h"
#include "sync/sync_service.h"
#include "tickets/bluetooth_printer.h"

namespace tambelio {

AppServices::AppServices() = default;
AppServices::~AppServices() = default;

}  // namespace tambelio
