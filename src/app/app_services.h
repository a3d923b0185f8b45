#pragma once

#include <QString>
#include <memory>

namespace SQLite {
class Database;
}

namespace tambelio {

// The long-lived services built once by start-up; they live until the process ends.
struct AppServices {
    QString dataDirectory;
    std::unique_ptr<SQLite::Database> database;

    ~AppServices();
};

}  // namespace tambelio
