#include "app/app_services.h"

#include <SQLiteCpp/Database.h>

namespace tambelio {

AppServices::~AppServices() = default;

}  // namespace tambelio
