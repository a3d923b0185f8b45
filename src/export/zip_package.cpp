/*
 * Builds a ZIP archive with libzip in a growable memory buffer and returns its bytes. Entries are
 * only registered at first; closing the archive compresses them and writes the result into the
 * buffer source, which is read back afterwards. The source is reference-counted and shared by the
 * archive and a smart pointer, and each failure after opening discards the archive before
 * throwing.
 */
#include "export/zip_package.h"

#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "core/errors.h"

namespace tambelio {

namespace {

// Does not return, so callers must release whatever has no owner object before calling it.
[[noreturn]] void fail(const char* reason) {
    throw TambelioError(QStringLiteral("Impossible de créer l'archive\u00A0: ") +
                        QString::fromUtf8(reason));
}

struct DosTime {
    zip_uint16_t time;
    zip_uint16_t date;
};

// ZIP keeps local wall-clock time in DOS form: years 1980 to 2107, seconds in steps of two.
// Writing it directly keeps the export time as shown, whatever the time zone rules say.
DosTime dosTime(const LocalDateTime& t) {
    // Earlier dates become 1 January 1980 at midnight, since month and day start at 1 in DOS form;
    // later ones become 31 December 2107, 23:59:58.
    if (t.year() < 1980) {
        return {0, (1 << 5) | 1};
    }
    if (t.year() > 2107) {
        return {(23 << 11) | (59 << 5) | 29, (127 << 9) | (12 << 5) | 31};
    }
    // 14:35:21 packs as 14, 35 and 10 (21 / 2), and reads back as 14:35:20. For 9 March 2025 the
    // date fields are 45, 3 and 9.
    return {zip_uint16_t((t.hour() << 11) | (t.minute() << 5) | (t.second() / 2)),
            zip_uint16_t(((t.year() - 1980) << 9) | (t.month() << 5) | t.day())};
}

struct SourceFree {
    void operator()(zip_source_t* source) const { zip_source_free(source); }
};
using SourcePtr = std::unique_ptr<zip_source_t, SourceFree>;

QByteArray readWhole(zip_source_t* source) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_source_stat(source, &stat) < 0 || !(stat.valid & ZIP_STAT_SIZE)) {
        fail(zip_error_strerror(zip_source_error(source)));
    }
    // The bytes can start uninitialized because a read shorter than the announced size is treated
    // as a failure below.
    QByteArray bytes(qsizetype(stat.size), Qt::Uninitialized);
    if (zip_source_open(source) < 0) {
        fail(zip_error_strerror(zip_source_error(source)));
    }
    const zip_int64_t read = zip_source_read(source, bytes.data(), stat.size);
    zip_source_close(source);
    if (read < 0 || zip_uint64_t(read) != stat.size) {
        fail(zip_error_strerror(zip_source_error(source)));
    }
    return bytes;
}

}  // namespace

QByteArray zipDeflated(const std::vector<ZipEntry>& entries, const LocalDateTime& modified) {
    zip_error_t error;
    zip_error_init(&error);
    SourcePtr buffer(zip_source_buffer_create(nullptr, 0, 0, &error));
    if (!buffer) {
        fail(zip_error_strerror(&error));
    }
    // On success the archive takes over one reference to the source; on failure it takes none, and
    // the smart pointer still frees it.
    zip_t* archive = zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &error);
    if (!archive) {
        fail(zip_error_strerror(&error));
    }
    // The archive frees the buffer source when it is closed; it must outlive that to be read.
    zip_source_keep(buffer.get());

    const DosTime stamp = dosTime(modified);
    for (const ZipEntry& entry : entries) {
        // The entry data is read when the archive is closed; `entries` lives until then.
        zip_source_t* data =
            zip_source_buffer(archive, entry.data.constData(), zip_uint64_t(entry.data.size()), 0);
        const QByteArray name = entry.name.toUtf8();
        const zip_int64_t index =
            data ? zip_file_add(archive, name.constData(), data, ZIP_FL_ENC_UTF_8) : -1;
        // The archive owns the data source only once the entry is added, so a source that was
        // refused is freed here.
        if (index < 0) {
            if (data) {
                zip_source_free(data);
            }
            // The message belongs to the archive, so it is copied before the archive is discarded.
            const QByteArray reason = zip_strerror(archive);
            zip_discard(archive);
            fail(reason.constData());
        }
        if (zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 0) < 0 ||
            zip_file_set_dostime(archive, zip_uint64_t(index), stamp.time, stamp.date, 0) < 0) {
            const QByteArray reason = zip_strerror(archive);
            zip_discard(archive);
            fail(reason.constData());
        }
    }
    // A failed close leaves the archive open, which is why it still has to be discarded.
    if (zip_close(archive) < 0) {
        const QByteArray reason = zip_strerror(archive);
        zip_discard(archive);
        fail(reason.constData());
    }
    return readWhole(buffer.get());
}

}  // namespace tambelio
