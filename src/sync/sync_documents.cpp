/*
 * Turns database rows, parkings and figures into the JSON documents that are published, and
 * computes the digest used to detect changes. Rows pass through isRowOfDevice() and compactRow()
 * into a month document, where jsonOf() converts each value by its stored type.
 */
#include "sync/sync_documents.h"

#include <QCryptographicHash>
#include <array>

namespace tambelio {

namespace {

SyncJson jsonOf(const DbValue& value) {
    struct Visitor {
        SyncJson operator()(std::monostate) const { return nullptr; }
        // Integers and reals stay distinct, so 5 is written as 5 and 5.0 as 5.0.
        SyncJson operator()(std::int64_t v) const { return v; }
        SyncJson operator()(double v) const { return v; }
        SyncJson operator()(const QString& v) const { return v.toStdString(); }
        // Text stored as a blob is still text; bytes that are not UTF-8 become U+FFFD.
        SyncJson operator()(const QByteArray& v) const {
            return QString::fromUtf8(v).toStdString();
        }
    };
    return std::visit(Visitor{}, value);
}

struct CompactMember {
    const char* name;
    const char16_t* column;
};

// The order here is the order of members in the file. Changing it changes the digest of every
// month file that has sessions, so those files would be sent again.
constexpr std::array<CompactMember, 8> kCompactMembers{{
    {"t", u"ticket_number"},
    {"v", u"vehicle_type"},
    {"in", u"entered_at"},
    {"out", u"exited_at"},
    {"h", u"helmet_count"},
    {"a", u"amount"},
    {"p", u"license_plate"},
    {"by", u"entered_by"},
}};

}  // namespace

SyncJson parkingDocument(const Parking& parking) {
    SyncJson prices = SyncJson::object();
    for (const auto& [type, price] : parking.prices.entries()) {
        prices[code(type).toStdString()] = price;
    }
    SyncJson document = SyncJson::object();
    document["id"] = parking.id.toStdString();
    document["name"] = parking.name.toStdString();
    document["code"] = parking.code.toStdString();
    document["prices"] = std::move(prices);
    document["helmet_price"] = parking.helmetPrice;
    return document;
}

SyncJson compactRow(const DbRow& row) {
    // The column names are converted once, on the first call, and keep the indexes of
    // kCompactMembers, so index i names both the column and its member.
    static const std::array<QString, kCompactMembers.size()> columns = [] {
        std::array<QString, kCompactMembers.size()> names;
        for (std::size_t i = 0; i < names.size(); ++i) {
            names[i] = QString::fromUtf16(kCompactMembers[i].column);
        }
        return names;
    }();
    SyncJson compact = SyncJson::object();
    for (std::size_t i = 0; i < columns.size(); ++i) {
        compact[kCompactMembers[i].name] = jsonOf(row.value(columns[i]));
    }
    return compact;
}

bool isRowOfDevice(const DbRow& row, const QString& deviceId) {
    const DbValue& device = row.value(QStringLiteral("device_id"));
    // The null test comes first: a row without a device belongs to whichever device asks.
    return isNull(device) || textOf(device) == deviceId;
}

SyncJson monthDocument(const QString& parkingId, const QString& deviceId,
                       const std::vector<DbRow>& rows) {
    SyncJson sessions = SyncJson::array();
    for (const DbRow& row : rows) {
        if (isRowOfDevice(row, deviceId)) {
            sessions.push_back(compactRow(row));
        }
    }
    SyncJson document = SyncJson::object();
    document["parking"] = parkingId.toStdString();
    document["device"] = deviceId.toStdString();
    document["sessions"] = std::move(sessions);
    return document;
}

SyncJson etatDocument(const ParkingStats& stats, const LocalDateTime& start) {
    SyncJson document = SyncJson::object();
    document["inside"] = stats.inside;
    document["today_count"] = stats.todayCount;
    document["today_total"] = stats.todayTotal;
    document["month_total"] = stats.monthTotal;
    // This time normally differs from push to push, so the digest of this document changes even
    // when the figures do not.
    document["synced_at"] = start.toIsoString().toStdString();
    return document;
}

QString contentDigest(const SyncJson& document) {
    // The digest covers the content alone, not the path: 20 hash bytes give 40 hexadecimal
    // characters.
    return QString::fromLatin1(
        QCryptographicHash::hash(compactJson(document), QCryptographicHash::Sha1).toHex());
}

}  // namespace tambelio
