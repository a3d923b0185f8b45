#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

#include "core/local_date_time.h"

namespace tambelio {

struct ZipEntry {
    QString name;
    QByteArray data;
};

// A ZIP archive built in memory: the entries in the given order, each compressed with Deflate
// and dated `modified` (local wall-clock time, as ZIP stores it). Throws TambelioError when
// the archive cannot be built.
QByteArray zipDeflated(const std::vector<ZipEntry>& entries, const LocalDateTime& modified);

}  // namespace tambelio
