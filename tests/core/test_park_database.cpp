/*
 * Checks what opening the database does to every kind of file it may meet: a new one, one of an
 * earlier version, another program's, a newer, damaged or locked one. Most tests prepare a file
 * with plain SQLite, close it, hand it to openParkDatabase and then compare schema, rows or bytes
 * with what was there before. The helpers turn schema and rows into lists of text, so that one
 * comparison covers everything and a failure shows the difference. Connections used for
 * preparation sit in blocks of their own, because the file must be closed before the opening under
 * test.
 */
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include "core/db_row.h"
#include "core/errors.h"
#include "core/park_database.h"
#include "core/park_session_store.h"
#include "support/version1_file.h"

using namespace tambelio;

namespace {

// Plain SQLite flags for files that a test builds by hand, without the checks and upgrades of
// openParkDatabase.
const int kOpenFlags = SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE;

// name|type|notnull|default|pk of every column, in table order.
const QStringList kSessionColumns{
    "id|INTEGER|0||1",
    "ticket_number|TEXT|1||0",
    "vehicle_type|TEXT|1||0",
    "entered_at|TEXT|1||0",
    "helmet_count|INTEGER|1|0|0",
    "amount|INTEGER|1|0|0",
    "license_plate|TEXT|0||0",
    "plate_capture_method|TEXT|1|'AUCUN'|0",
    "plate_ocr_raw_text|TEXT|0||0",
    "plate_photo_path|TEXT|0||0",
    "plate_verified|INTEGER|1|0|0",
    "exited_at|TEXT|0||0",
    "parking_id|TEXT|0||0",
    "entered_by|TEXT|0||0",
    "exited_by|TEXT|0||0",
    "device_id|TEXT|0||0",
};

// The columns PlateColumnsMigration adds, in the order in which apply() reports them. They come
// right after the six columns of version 1.
const QStringList kPlateColumnNames{"license_plate",      "plate_capture_method",
                                    "plate_ocr_raw_text", "plate_photo_path",
                                    "plate_verified",     "exited_at"};

// Describes each column in the form of kSessionColumns. A table that does not exist gives an empty
// list and no error.
QStringList columnDetails(SQLite::Database& db, const QString& table) {
    SQLite::Statement info(db, "PRAGMA table_info(\"" + table.toStdString() + "\")");
    QStringList out;
    while (info.executeStep()) {
        // SQLite gives the default as it was written in the SQL: 'AUCUN' comes with its quotes,
        // and a column without default gives NULL, shown as an empty field. So exited_at reads
        // exited_at|TEXT|0||0.
        const SQLite::Column dflt = info.getColumn("dflt_value");
        out << QStringLiteral("%1|%2|%3|%4|%5")
                   .arg(QString::fromStdString(info.getColumn("name").getString()),
                        QString::fromStdString(info.getColumn("type").getString()),
                        QString::number(info.getColumn("notnull").getInt()),
                        dflt.isNull() ? QString() : QString::fromStdString(dflt.getString()),
                        QString::number(info.getColumn("pk").getInt()));
    }
    return out;
}

// SQLite takes column names without regard to case, but list comparison does not, so both sides
// are brought to lower case first.
QStringList lowered(const QStringList& names) {
    QStringList out;
    for (const QString& n : names) {
        out << n.toLower();
    }
    return out;
}

// Everything SQLite keeps about the schema, one line per object.
QStringList schema(SQLite::Database& db) {
    // The sql text is included, so an added column shows up as a change of its table's line.
    // Indexes that SQLite makes by itself have no text and end in an empty field.
    SQLite::Statement q(db, "SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY name");
    QStringList out;
    while (q.executeStep()) {
        out << QString::fromStdString(
            q.getColumn(0).getString() + " " + q.getColumn(1).getString() + " " +
            q.getColumn(2).getString() + " " + q.getColumn(3).getString());
    }
    return out;
}

// Lists tables or indexes by name, leaving out SQLite's own objects, such as the sequence table
// that comes with AUTOINCREMENT and the automatic indexes of primary keys.
QStringList names(SQLite::Database& db, const char* type) {
    SQLite::Statement q(db,
                        "SELECT name FROM sqlite_master WHERE type = ? AND name NOT LIKE "
                        "'sqlite_%' ORDER BY name");
    q.bind(1, type);
    QStringList out;
    while (q.executeStep()) {
        out << QString::fromStdString(q.getColumn(0).getString());
    }
    return out;
}

int intPragma(SQLite::Database& db, const char* pragma) {
    return db.execAndGet(std::string("PRAGMA ") + pragma).getInt();
}

// Shows the storage class along with the value, so that values that look alike stay apart: the
// integer 2 gives 2, the real 2.0 gives real:2 and the text gives '2'.
QString describe(const DbValue& v) {
    if (isNull(v)) {
        return QStringLiteral("NULL");
    }
    if (const auto* i = std::get_if<std::int64_t>(&v)) {
        return QString::number(*i);
    }
    if (const auto* d = std::get_if<double>(&v)) {
        return QStringLiteral("real:") + QString::number(*d);
    }
    if (const auto* s = std::get_if<QString>(&v)) {
        return u'\'' + *s + u'\'';
    }
    // A blob is the one kind left here; std::get would throw on any other.
    return QStringLiteral("blob:") + QString::fromLatin1(std::get<QByteArray>(v).toHex());
}

// Each row becomes name=value cells joined by spaces, such as n=2 for a count named n. The values
// go through DbRow, so its reading of a statement is tested along the way.
QStringList rows(SQLite::Database& db, const std::string& sql) {
    SQLite::Statement q(db, sql);
    QStringList out;
    while (q.executeStep()) {
        QStringList cells;
        const DbRow row = DbRow::fromStatement(q);
        for (const auto& [column, value] : row.cells()) {
            cells << column + u'=' + describe(value);
        }
        out << cells.join(u' ');
    }
    return out;
}

// A temporary folder for one test's files. Declared first in a test, it is destroyed last, after
// the connections to the files in it have closed.
class Files {
public:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    bool valid() const { return m_dir.isValid(); }

    // A database written by the earlier release: base sessions table, two rows, version 1,
    // plus whatever `extra` adds.
    QString version1(const QString& name, const std::string& extra = {}) const {
        // `extra` is SQL that runs on the same file, used to add columns or objects that the
        // upgrade must cope with.
        testing::writeVersion1File(path(name), extra);
        return path(name);
    }

private:
    QTemporaryDir m_dir;
};

}  // namespace

// Each test makes its files anew in a folder of its own, so none depends on what another has left
// or on their order.
class TestParkDatabase : public QObject {
    Q_OBJECT

private slots:
    void newFileGetsFullSchema();
    void version1GainsColumnsAndKeepsRows();
    void existingColumnsInOtherCase_data();
    void existingColumnsInOtherCase();
    void missingSessionsTable();
    void failureMidwayRollsBack();
    void refusedFileLeftUnchanged_data();
    void refusedFileLeftUnchanged();
    void currentVersionRunsNoSchemaStatement_data();
    void currentVersionRunsNoSchemaStatement();
    void migratedFileGainsSpeedIndexesOnce();
    void speedIndexesAfterEveryOpening_data();
    void speedIndexesAfterEveryOpening();
    void plateColumnsMigration();
    void notADatabase_data();
    void notADatabase();
    void truncatedFile_data();
    void truncatedFile();
    void lockedByAnotherConnection();
    void foreignKeysOn_data();
    void foreignKeysOn();
    void tableColumnsKeepsStoredNames();
    void rowFromStatementStorageClasses();
};

void TestParkDatabase::newFileGetsFullSchema() {
    Files files;
    QVERIFY(files.valid());
    std::unique_ptr<SQLite::Database> db;
    QVERIFY_THROWS_NO_EXCEPTION(db = openParkDatabase(files.path(QStringLiteral("tambelio.db"))));

    QCOMPARE(intPragma(*db, "user_version"), 2);
    QCOMPARE(names(*db, "table"),
             (QStringList{"app_meta", "parking_sessions", "parkings", "revenue_month_sums",
                          "ticket_prefix_counts", "users"}));
    // Column order counts: the same list is expected of a new file and of an upgraded one.
    QCOMPARE(columnDetails(*db, QStringLiteral("parking_sessions")), kSessionColumns);
    // table_info does not tell whether ids are given by AUTOINCREMENT, so the table's own SQL is
    // searched for it.
    QVERIFY(db->execAndGet("SELECT sql FROM sqlite_master WHERE name = 'parking_sessions'")
                .getString()
                .find("AUTOINCREMENT") != std::string::npos);
    QCOMPARE(
        columnDetails(*db, QStringLiteral("parkings")),
        (QStringList{"id|TEXT|0||1", "name|TEXT|1||0", "code|TEXT|1||0", "prices_json|TEXT|1||0",
                     "helmet_price|INTEGER|1|0|0", "allow_empty_plate|INTEGER|1|1|0",
                     "vehicles|TEXT|0||0", "created_at|TEXT|1||0"}));
    QCOMPARE(columnDetails(*db, QStringLiteral("users")),
             (QStringList{"id|TEXT|0||1", "name|TEXT|1||0", "role|TEXT|1||0", "pin_hash|TEXT|1||0",
                          "salt|TEXT|1||0", "active|INTEGER|1|1|0"}));
    QCOMPARE(columnDetails(*db, QStringLiteral("app_meta")),
             (QStringList{"key|TEXT|0||1", "value|TEXT|0||0"}));

    QCOMPARE(names(*db, "index"),
             (QStringList{"idx_parking_sessions_license_plate", "idx_sessions_exits",
                          "idx_sessions_figures", "idx_sessions_open", "idx_sessions_parking_date",
                          "idx_sessions_ticket", "idx_sessions_ticket_nocase"}));
    // The key columns of each index, in order. idx_sessions_exits is checked by its name above and
    // not here.
    const QList<QPair<QString, QString>> indexes{
        {"idx_parking_sessions_license_plate", "license_plate"},
        {"idx_sessions_parking_date", "parking_id,entered_at"},
        {"idx_sessions_ticket", "ticket_number"},
        {"idx_sessions_ticket_nocase", "ticket_number"},
        {"idx_sessions_open", "parking_id,entered_at"},
        {"idx_sessions_figures", "parking_id,entered_at,amount,vehicle_type"},
    };
    for (const auto& [index, columns] : indexes) {
        // index_info gives the columns but not how they compare text, which is why the two ticket
        // indexes look the same in this list.
        SQLite::Statement info(*db, "PRAGMA index_info(" + index.toStdString() + ")");
        QStringList indexed;
        while (info.executeStep()) {
            indexed << QString::fromStdString(info.getColumn("name").getString());
        }
        QCOMPARE(indexed.join(u','), columns);
        // An index of the right name and columns could still belong to another table.
        QCOMPARE(db->execAndGet("SELECT tbl_name FROM sqlite_master WHERE name = '" +
                                index.toStdString() + "'")
                     .getString(),
                 std::string("parking_sessions"));
    }
}

void TestParkDatabase::version1GainsColumnsAndKeepsRows() {
    Files files;
    const QString path = files.version1(QStringLiteral("v1.db"));
    std::unique_ptr<SQLite::Database> db;
    QVERIFY_THROWS_NO_EXCEPTION(db = openParkDatabase(path));

    QCOMPARE(intPragma(*db, "user_version"), 2);
    // The added columns land in the same places as in a new file, so code that reads them by
    // position sees no difference.
    QCOMPARE(columnDetails(*db, QStringLiteral("parking_sessions")), kSessionColumns);
    QCOMPARE(names(*db, "table"),
             (QStringList{"app_meta", "parking_sessions", "parkings", "revenue_month_sums",
                          "ticket_prefix_counts", "users"}));
    QCOMPARE(names(*db, "index").size(), 7);
    // Whole rows are compared: the six old values are unchanged, and the new columns hold their
    // defaults, 'AUCUN' and 0, or NULL where there is none.
    QCOMPARE(rows(*db, "SELECT * FROM parking_sessions ORDER BY id"),
             (QStringList{
                 "id=1 ticket_number='PK-000001' vehicle_type='MOTO' "
                 "entered_at='2024-06-01T08:00:00.000' helmet_count=1 amount=150 "
                 "license_plate=NULL plate_capture_method='AUCUN' plate_ocr_raw_text=NULL "
                 "plate_photo_path=NULL plate_verified=0 exited_at=NULL parking_id=NULL "
                 "entered_by=NULL exited_by=NULL device_id=NULL",
                 "id=2 ticket_number='PK-000002' vehicle_type='VOITURE' "
                 "entered_at='2024-06-01T09:30:00.250' helmet_count=0 amount=300 "
                 "license_plate=NULL plate_capture_method='AUCUN' plate_ocr_raw_text=NULL "
                 "plate_photo_path=NULL plate_verified=0 exited_at=NULL parking_id=NULL "
                 "entered_by=NULL exited_by=NULL device_id=NULL",
             }));
}

void TestParkDatabase::existingColumnsInOtherCase_data() {
    QTest::addColumn<QString>("extraColumns");
    // The columns apply() must report as added, that is, the plate columns not yet there under any
    // spelling.
    QTest::addColumn<QStringList>("added");
    QTest::newRow("EXITED_AT") << "EXITED_AT TEXT"
                               << QStringList{"license_plate", "plate_capture_method",
                                              "plate_ocr_raw_text", "plate_photo_path",
                                              "plate_verified"};
    QTest::newRow("License_Plate and Exited_At")
        << "License_Plate TEXT, Exited_At TEXT"
        << QStringList{"plate_capture_method", "plate_ocr_raw_text", "plate_photo_path",
                       "plate_verified"};
    QTest::newRow("every plate column")
        << "LICENSE_PLATE TEXT, Plate_Capture_Method TEXT, plate_OCR_raw_text TEXT, "
           "PLATE_PHOTO_PATH TEXT, Plate_Verified INTEGER, EXITED_AT TEXT"
        << QStringList{};
    // Neither of these is a plate column, so the migration still adds all six. They matter only
    // when the whole file is opened, where adding parking_id again would fail.
    QTest::newRow("Parking_Id and ENTERED_BY")
        << "Parking_Id TEXT, ENTERED_BY TEXT" << kPlateColumnNames;
    QTest::newRow("every column, other case")
        << "LICENSE_PLATE TEXT, PLATE_CAPTURE_METHOD TEXT, PLATE_OCR_RAW_TEXT TEXT, "
           "PLATE_PHOTO_PATH TEXT, PLATE_VERIFIED INTEGER, EXITED_AT TEXT, PARKING_ID TEXT, "
           "Entered_By TEXT, Exited_By TEXT, Device_Id TEXT"
        << QStringList{};
}

void TestParkDatabase::existingColumnsInOtherCase() {
    QFETCH(QString, extraColumns);
    QFETCH(QStringList, added);
    Files files;
    std::string alters;
    // Each part becomes a statement of its own: "License_Plate TEXT, Exited_At TEXT" gives two
    // ALTER TABLE statements.
    for (const QString& column : extraColumns.split(QStringLiteral(", "))) {
        alters += "ALTER TABLE parking_sessions ADD COLUMN " + column.toStdString() + ";";
    }

    {
        SQLite::Database db(files.version1(QStringLiteral("apply.db"), alters).toStdString(),
                            SQLite::OPEN_READWRITE);
        QStringList result;
        // First the migration alone, on its own file, to see which columns it reports.
        QVERIFY_THROWS_NO_EXCEPTION(result = PlateColumnsMigration().apply(db));
        QCOMPARE(result, added);
    }

    // Then the complete opening, on a second file, because the first has already been changed.
    std::unique_ptr<SQLite::Database> db;
    QVERIFY_THROWS_NO_EXCEPTION(
        db = openParkDatabase(files.version1(QStringLiteral("open.db"), alters)));
    QCOMPARE(intPragma(*db, "user_version"), 2);
    QStringList expected;
    for (const QString& column : kSessionColumns) {
        // Only the name, the part before the first bar.
        expected << column.section(u'|', 0, 0);
    }
    QStringList actual = lowered(tableColumns(*db, QStringLiteral("parking_sessions")));
    QCOMPARE(actual.size(), expected.size());
    // Sorted, because columns that were there before the upgrade stand ahead of the added ones and
    // not in their usual places.
    actual.sort();
    expected.sort();
    QCOMPARE(actual, expected);
    // Columns that were there keep the name they were stored with.
    for (const QString& column : extraColumns.split(QStringLiteral(", "))) {
        // This search does take case into account, so it fails if a column was renamed to the
        // usual spelling.
        QVERIFY(tableColumns(*db, QStringLiteral("parking_sessions"))
                    .contains(column.section(u' ', 0, 0)));
    }
    QCOMPARE(rows(*db, "SELECT count(*) AS n FROM parking_sessions"), QStringList{"n=2"});
}

void TestParkDatabase::missingSessionsTable() {
    Files files;
    const QString path = files.path(QStringLiteral("other.db"));
    QStringList before;
    {
        SQLite::Database db(path.toStdString(), kOpenFlags);
        db.exec("CREATE TABLE sessions (id INTEGER PRIMARY KEY, ticket TEXT)");
        // Stamped as version 1, the file is taken for one that needs the upgrade, and that is
        // where the missing table is noticed.
        db.exec("PRAGMA user_version = 1");
        before = schema(db);
    }

    try {
        openParkDatabase(path);
        // Reached only if opening did not throw. QFAIL records the failure and returns, so the
        // checks after the try block are not run.
        QFAIL("opened a database without sessions table");
    } catch (const StateError& e) {
        QCOMPARE(e.message(),
                 QStringLiteral("Table \"parking_sessions\" introuvable\u00A0: vérifiez "
                                "le nom de la table des sessions."));
    }

    SQLite::Database after(path.toStdString(), SQLite::OPEN_READONLY);
    QCOMPARE(intPragma(after, "user_version"), 1);
    // The upgrade may create other tables besides changing the sessions; none of them may be left
    // in the file.
    QCOMPARE(schema(after), before);
}

void TestParkDatabase::failureMidwayRollsBack() {
    Files files;
    // A table squatting the name of an index the upgrade creates after its ALTERs.
    const QString path = files.version1(QStringLiteral("v1.db"),
                                        "CREATE TABLE idx_sessions_parking_date (x INTEGER)");
    QStringList before;
    QStringList rowsBefore;
    {
        // The state before is read without write access, so that taking it cannot change the file.
        SQLite::Database db(path.toStdString(), SQLite::OPEN_READONLY);
        before = schema(db);
        rowsBefore = rows(db, "SELECT * FROM parking_sessions ORDER BY id");
    }

    try {
        openParkDatabase(path);
        // The name is already taken by a table, so creating the index has to fail.
        QFAIL("the upgrade did not fail");
    } catch (const SQLite::Exception& e) {
        QVERIFY2(QString::fromUtf8(e.what()).contains(
                     QStringLiteral("already a table named idx_sessions_parking_date")),
                 e.what());
    }

    SQLite::Database after(path.toStdString(), SQLite::OPEN_READONLY);
    // The stamp is part of the same transaction: with a 2 left here, the next opening would
    // believe the upgrade done.
    QCOMPARE(intPragma(after, "user_version"), 1);
    QCOMPARE(schema(after), before);
    // Six columns are those of version 1, so the columns added before the failure were taken back
    // too.
    QCOMPARE(tableColumns(after, QStringLiteral("parking_sessions")).size(), 6);
    QCOMPARE(rows(after, "SELECT * FROM parking_sessions ORDER BY id"), rowsBefore);
}

void TestParkDatabase::refusedFileLeftUnchanged_data() {
    QTest::addColumn<QByteArray>("sql");
    QTest::addColumn<int>("stamp");
    QTest::addColumn<QString>("message");
    // Both texts stop at the opening quotation mark because the path that follows differs on each
    // run; the test looks for the path separately.
    const QString foreign = QStringLiteral("Ce fichier n'est pas une base TAMBELIO\u00A0: «\u00A0");
    const QString newer =
        QStringLiteral("Base créée par une version plus récente de TAMBELIO («\u00A0");
    // A genuine version 1 table with its rows, so that in the rows using it only the stamp is out
    // of place.
    const QByteArray ours = QByteArray(testing::kVersion1Sessions) + ';' + testing::kVersion1Rows;
    QTest::newRow("another program's tables, unstamped")
        << QByteArray(
               "CREATE TABLE clients (nom TEXT, solde INTEGER); "
               "INSERT INTO clients VALUES ('Awa', 1200)")
        << 0 << foreign;
    // A stamp above ours is not enough to call the file newer: without our table it is still
    // another program's.
    QTest::newRow("another program's tables, stamped 7")
        << QByteArray("CREATE TABLE clients (nom TEXT)") << 7 << foreign;
    // The reverse case: our table is there, but a negative stamp makes the file count as foreign.
    QTest::newRow("a negative stamp") << ours << -1 << foreign;
    // 3 is the first version above the current 2, the nearest case that must be refused.
    QTest::newRow("our stays, stamped 3")
        << ours + "; CREATE TABLE future_things (a TEXT)" << 3 << newer;
    QTest::newRow("our stays, stamped 99") << ours << 99 << newer;
}

// Files we cannot know are never written: not restamped, not given our tables.
void TestParkDatabase::refusedFileLeftUnchanged() {
    QFETCH(QByteArray, sql);
    QFETCH(int, stamp);
    QFETCH(QString, message);
    Files files;
    const QString path = files.path(QStringLiteral("tambelio.db"));
    {
        SQLite::Database db(path.toStdString(), kOpenFlags);
        db.exec(sql.toStdString());
        db.exec("PRAGMA user_version = " + std::to_string(stamp));
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The whole file is compared byte by byte, since even a new stamp alone would change its
    // header.
    const QByteArray before = file.readAll();
    file.close();

    try {
        openParkDatabase(path);
        QFAIL("opened a file that is not ours to write");
    } catch (const StateError& e) {
        QVERIFY2(e.message().startsWith(message), qPrintable(e.message()));
        // The user must be able to tell which file is meant, so the message gives the path with
        // the system's own separators.
        QVERIFY2(e.message().contains(QDir::toNativeSeparators(path)), qPrintable(e.message()));
    }
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
    // No journal may stay beside the file either, which would be a trace of a write that was
    // begun.
    QVERIFY(!QFile::exists(path + QStringLiteral("-journal")));
}

void TestParkDatabase::currentVersionRunsNoSchemaStatement_data() {
    QTest::addColumn<bool>("complete");
    QTest::newRow("written by this version") << true;
    // Stamped 2 but lacking most of the schema: only a re-run upgrade would add it.
    QTest::newRow("bare file stamped 2") << false;
}

void TestParkDatabase::currentVersionRunsNoSchemaStatement() {
    QFETCH(bool, complete);
    Files files;
    const QString path = files.path(QStringLiteral("v2.db"));
    if (complete) {
        // The connection returned is dropped at once, so this line creates the file and closes it
        // again.
        openParkDatabase(path);
    } else {
        SQLite::Database db(path.toStdString(), kOpenFlags);
        db.exec(testing::kVersion1Sessions);
        // The stamp alone says version 2 here; the columns and the other tables of that version
        // are lacking and are expected to stay so.
        db.exec("PRAGMA user_version = 2");
    }
    int schemaVersion = 0;
    QStringList before;
    {
        SQLite::Database db(path.toStdString(), SQLite::OPEN_READONLY);
        // SQLite raises schema_version with every change of the schema. An unchanged number shows
        // that no such statement ran, even one that was later undone by another.
        schemaVersion = intPragma(db, "schema_version");
        before = schema(db);
    }
    std::unique_ptr<SQLite::Database> db;
    QVERIFY_THROWS_NO_EXCEPTION(db = openParkDatabase(path));
    QCOMPARE(intPragma(*db, "schema_version"), schemaVersion);
    QCOMPARE(schema(*db), before);
    QCOMPARE(intPragma(*db, "user_version"), 2);
}

void TestParkDatabase::migratedFileGainsSpeedIndexesOnce() {
    Files files;
    const QString path = files.path(QStringLiteral("older.db"));
    {
        // A file migrated before the speed indexes existed.
        openParkDatabase(path);
        SQLite::Database db(path.toStdString(), kOpenFlags);
        // Four of the seven indexes go while the stamp stays at 2, so the upgrade by version does
        // not bring them back; opening has to do that separately.
        db.exec("DROP INDEX idx_sessions_ticket_nocase");
        db.exec("DROP INDEX idx_sessions_open");
        db.exec("DROP INDEX idx_sessions_figures");
        db.exec("DROP INDEX idx_sessions_exits");
        db.exec(
            "INSERT INTO parking_sessions (ticket_number, vehicle_type, entered_at, amount) "
            "VALUES ('PGA-000001', 'MOTO', '2025-03-14T08:00:00.000', 100)");
    }
    int schemaVersion = 0;
    {
        auto db = openParkDatabase(path);
        QCOMPARE(names(*db, "index").size(), 7);
        QCOMPARE(db->execAndGet("SELECT COUNT(*) FROM parking_sessions").getInt(), 1);
        // Read after the first opening has put the indexes back. The second opening finds them all
        // and must leave the number as it is.
        schemaVersion = intPragma(*db, "schema_version");
    }
    auto db = openParkDatabase(path);
    QCOMPARE(intPragma(*db, "schema_version"), schemaVersion);
}

void TestParkDatabase::speedIndexesAfterEveryOpening_data() {
    QTest::addColumn<int>("stamp");
    QTest::addColumn<bool>("dropped");
    // Stamp 1 on a file that already has all the columns makes the upgrade run over things that
    // exist; with the indexes kept, it meets those as well.
    QTest::newRow("version 1, indexes dropped") << 1 << true;
    QTest::newRow("version 1, indexes kept") << 1 << false;
    QTest::newRow("version 2, indexes dropped") << 2 << true;
}

// The history of the stays inside names the open stays' index: it must answer on the first
// start, whatever the file looked like.
void TestParkDatabase::speedIndexesAfterEveryOpening() {
    QFETCH(int, stamp);
    QFETCH(bool, dropped);
    Files files;
    const QString path = files.path(QStringLiteral("stamped.db"));
    {
        openParkDatabase(path);
        SQLite::Database db(path.toStdString(), kOpenFlags);
        // Three stays in one parking: the first and the third are still inside, the second left at
        // 09:00.
        db.exec(
            "INSERT INTO parking_sessions (ticket_number, vehicle_type, entered_at, amount, "
            "parking_id, exited_at) VALUES "
            "('PGA-000001', 'MOTO', '2025-03-14T08:00:00.000', 100, 'p1', NULL), "
            "('PGA-000002', 'MOTO', '2025-03-14T08:30:00.000', 100, 'p1', "
            "'2025-03-14T09:00:00.000'), "
            "('PGA-000003', 'VOITURE', '2025-03-14T09:15:00.000', 300, 'p1', NULL)");
        if (dropped) {
            db.exec("DROP INDEX idx_sessions_ticket_nocase");
            db.exec("DROP INDEX idx_sessions_open");
            db.exec("DROP INDEX idx_sessions_figures");
            db.exec("DROP INDEX idx_sessions_exits");
        }
        // Stamped last, once openParkDatabase has set its own version and the content is in place.
        db.exec("PRAGMA user_version = " + std::to_string(stamp));
    }

    std::unique_ptr<SQLite::Database> db;
    QVERIFY_THROWS_NO_EXCEPTION(db = openParkDatabase(path));
    QCOMPARE(intPragma(*db, "user_version"), 2);
    const QStringList indexes = names(*db, "index");
    for (const char* index : {"idx_sessions_ticket_nocase", "idx_sessions_open",
                              "idx_sessions_figures", "idx_sessions_exits"}) {
        QVERIFY2(indexes.contains(QLatin1String(index)), index);
    }

    Parking parking;
    // Must be the parking_id of the rows above. The code PG and the letter A given to the store
    // form the PGA that starts their ticket numbers.
    parking.id = QStringLiteral("p1");
    parking.code = QStringLiteral("PG");
    const ParkSessionStore store(*db, parking, QStringLiteral("dev12345"), QStringLiteral("A"),
                                 std::nullopt);
    HistoryFilter filter = HistoryFilter::today(
        LocalDateTime::parseOrThrow(QStringLiteral("2025-03-14T18:00:00.000")));
    filter.status = StatusFilter::inside;
    std::vector<ParkingSession> inside;
    // SQLite refuses to prepare a query that names an index that does not exist, so a missing one
    // would throw here and not merely make the query slow.
    QVERIFY_THROWS_NO_EXCEPTION(inside = store.history(filter));
    QStringList tickets;
    for (const ParkingSession& s : inside) {
        tickets << s.ticketNumber;
    }
    // The latest entry comes first, and PGA-000002, which has left, is not listed.
    QCOMPARE(tickets, (QStringList{"PGA-000003", "PGA-000001"}));
    // The number follows the highest one given, 3, whether that stay is open or not.
    QCOMPARE(store.nextTicketBase(), QStringLiteral("PGA-000004"));
}

void TestParkDatabase::plateColumnsMigration() {
    // Without an argument the migration works on the usual sessions table.
    QCOMPARE(PlateColumnsMigration().table(), QStringLiteral("parking_sessions"));

    Files files;
    SQLite::Database db(files.path(QStringLiteral("m.db")).toStdString(), kOpenFlags);
    // The migration is applied directly, without openParkDatabase, so nothing else changes the
    // schema and the version stamp plays no part.
    db.exec(testing::kVersion1Sessions);
    db.exec("CREATE TABLE legacy_sessions (id INTEGER PRIMARY KEY, ticket_number TEXT NOT NULL)");
    db.exec("INSERT INTO legacy_sessions (ticket_number) VALUES ('OLD-1')");

    const PlateColumnsMigration migration;
    QCOMPARE(migration.apply(db), kPlateColumnNames);
    // Applied again, it finds its columns and adds nothing, so repeating it does no harm.
    QCOMPARE(migration.apply(db), QStringList{});
    // The first twelve columns: six from version 1 and the six just added. parking_id and those
    // after it are not this migration's work.
    QCOMPARE(columnDetails(db, QStringLiteral("parking_sessions")), kSessionColumns.mid(0, 12));

    // Any sessions table: its own index name, its rows get the defaults.
    const PlateColumnsMigration legacy(QStringLiteral("legacy_sessions"));
    QCOMPARE(legacy.apply(db), kPlateColumnNames);
    QCOMPARE(legacy.apply(db), QStringList{});
    // The index name is built from the table's name. Index names are shared by the whole database,
    // so a fixed one would clash on the second table.
    QCOMPARE(names(db, "index"), (QStringList{"idx_legacy_sessions_license_plate",
                                              "idx_parking_sessions_license_plate"}));
    // The row OLD-1 was there before the columns, and still reads with their defaults.
    QCOMPARE(rows(db, "SELECT plate_capture_method, plate_verified FROM legacy_sessions"),
             QStringList{"plate_capture_method='AUCUN' plate_verified=0"});

    try {
        PlateColumnsMigration(QStringLiteral("sessions_2019")).apply(db);
        QFAIL("apply on a missing table succeeded");
    } catch (const StateError& e) {
        QCOMPARE(e.message(),
                 QStringLiteral("Table \"sessions_2019\" introuvable\u00A0: vérifiez le "
                                "nom de la table des sessions."));
    }
}

void TestParkDatabase::notADatabase_data() {
    QTest::addColumn<QByteArray>("content");
    QByteArray noise(8192, '\0');
    // A fixed seed, so that a failure can be repeated with the same bytes.
    QRandomGenerator generator(20250314);
    for (char& c : noise) {
        c = static_cast<char>(generator.bounded(256));
    }
    QTest::newRow("random bytes") << noise;
    QTest::newRow("text") << QByteArray("Liste des tickets du 14 mars\n").repeated(200);
    // Shorter than the 100-byte header of an SQLite file, whereas the other two contents are
    // longer.
    QTest::newRow("two bytes") << QByteArray("hi");
}

void TestParkDatabase::notADatabase() {
    QFETCH(QByteArray, content);
    Files files;
    const QString path = files.path(QStringLiteral("tambelio.db"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file closes at the end of this block, so the content is on disk before the opening.
        QCOMPARE(file.write(content), content.size());
    }
    try {
        openParkDatabase(path);
        QFAIL("opened a file that is not a database");
    } catch (const SQLite::Exception& e) {
        // The text is SQLite's own, which shows that the file was refused for its content and not
        // for some other error.
        QVERIFY2(QString::fromUtf8(e.what()).contains(QStringLiteral("file is not a database")),
                 e.what());
    }
    // The user's file is left as it was.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The name is the one the program uses, so a wrong file under it must not be replaced by a new
    // database.
    QCOMPARE(file.readAll(), content);
}

void TestParkDatabase::truncatedFile_data() {
    QTest::addColumn<double>("kept");
    QTest::addColumn<bool>("headerSizeValid");
    // SQLite itself refuses a file shorter than the page count in its header. Older writers
    // leave that count invalid, and then only reading the missing pages finds the damage.
    for (const bool valid : {true, false}) {
        const char* header = valid ? "header size valid" : "header size stale";
        QTest::addRow("nine tenths, %s", header) << 0.9 << valid;
        QTest::addRow("half, %s", header) << 0.5 << valid;
        QTest::addRow("a fifth, %s", header) << 0.2 << valid;
    }
}

void TestParkDatabase::truncatedFile() {
    QFETCH(double, kept);
    QFETCH(bool, headerSizeValid);
    Files files;
    const QString path = files.path(QStringLiteral("tambelio.db"));
    {
        std::unique_ptr<SQLite::Database> db;
        QVERIFY_THROWS_NO_EXCEPTION(db = openParkDatabase(path));
        // Declared after the connection, the statement is destroyed before it, as closing the
        // database requires.
        SQLite::Statement insert(*db,
                                 "INSERT INTO parking_sessions (ticket_number, vehicle_type, "
                                 "entered_at, license_plate) VALUES (?, 'MOTO', ?, ?)");
        // One transaction for the 3000 rows; without it each insert would be committed by itself.
        db->exec("BEGIN");
        for (int i = 0; i < 3000; ++i) {
            // Six digits filled with zeros: PG-000000 up to PG-002999.
            insert.bind(1, QStringLiteral("PG-%1").arg(i, 6, 10, QChar(u'0')).toStdString());
            insert.bind(2, "2025-03-14T08:05:09.123456");
            // Repeated four times only to make the rows longer, so that the file spreads over many
            // pages.
            insert.bind(3, QStringLiteral("AB-%1-CD").arg(i).repeated(4).toStdString());
            insert.exec();
            // A statement that has run must be reset before new values can be bound to it.
            insert.reset();
        }
        db->exec("COMMIT");
    }
    QFile file(path);
    // Measured after the connection has closed, when the rows are in the main file and no longer
    // in a log beside it.
    const qint64 size = file.size();
    // A file of only a few pages could be cut without losing much; this makes sure that even nine
    // tenths leaves whole pages out.
    QVERIFY(size > 100'000);
    // A file of 400,000 bytes would keep 360,000, 200,000 or 80,000. The start, with the header,
    // remains in every case, so the file still looks like a database.
    QVERIFY(file.resize(static_cast<qint64>(static_cast<double>(size) * kept)));
    // With a header size that is no longer valid, SQLite takes the page count from the length of
    // the file and does not see that it is short.
    if (!headerSizeValid) {
        // "Version-valid-for" (offset 92) no longer matching the change counter (offset 24).
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.seek(92));
        QCOMPARE(file.write(QByteArray(4, '\0')), qint64(4));
        file.close();
    }

    try {
        openParkDatabase(path);
        QFAIL("opened a truncated database");
    } catch (const SQLite::Exception& e) {
        // The same error is expected in both cases, whether SQLite notices the length itself or
        // the check at opening finds the missing pages.
        QVERIFY2(QString::fromUtf8(e.what()).contains(QStringLiteral("malformed")), e.what());
    }
}

void TestParkDatabase::lockedByAnotherConnection() {
    Files files;
    const QString path = files.path(QStringLiteral("tambelio.db"));
    openParkDatabase(path);

    // A file of an earlier release, with a rollback journal: taking it to a write-ahead log
    // needs the lock that the other connection holds.
    SQLite::Database other(path.toStdString(), SQLite::OPEN_READWRITE);
    other.exec("PRAGMA journal_mode = DELETE");
    // In rollback mode an exclusive lock keeps out readers as well as writers, so the second
    // connection cannot do anything with the file.
    other.exec("BEGIN EXCLUSIVE");
    // Waits for the busy timeout (2 s), then gives up.
    try {
        openParkDatabase(path);
        QFAIL("opened a database locked by another connection");
    } catch (const SQLite::Exception& e) {
        QVERIFY2(QString::fromUtf8(e.what()).contains(QStringLiteral("database is locked")),
                 e.what());
    }
    // Only the lock is given up; the other connection stays open while the file is opened again.
    other.exec("ROLLBACK");
    std::unique_ptr<SQLite::Database> db;
    QVERIFY_THROWS_NO_EXCEPTION(db = openParkDatabase(path));
    QCOMPARE(intPragma(*db, "user_version"), 2);
    // The change of journal that the lock had prevented has now been made.
    QCOMPARE(db->execAndGet("PRAGMA journal_mode").getString(), std::string("wal"));
}

void TestParkDatabase::foreignKeysOn_data() {
    QTest::addColumn<int>("startVersion");
    // The number is the version the file has before it is opened; 0 means that there is no file
    // yet.
    QTest::newRow("new file") << 0;
    QTest::newRow("version 1") << 1;
    QTest::newRow("version 2") << 2;
}

void TestParkDatabase::foreignKeysOn() {
    QFETCH(int, startVersion);
    Files files;
    QString path = files.path(QStringLiteral("tambelio.db"));
    if (startVersion == 1) {
        path = files.version1(QStringLiteral("v1.db"));
    } else if (startVersion == 2) {
        // Opening once and dropping the connection leaves a finished version 2 file, so the
        // opening tested below has nothing to upgrade.
        openParkDatabase(path);
    }
    checkSqlite();
    std::unique_ptr<SQLite::Database> db;
    QVERIFY_THROWS_NO_EXCEPTION(db = openParkDatabase(path));
    // SQLite keeps this setting for each connection and not in the file, so every opening has to
    // turn it on, whichever path the upgrade took.
    QCOMPARE(intPragma(*db, "foreign_keys"), 1);
}

void TestParkDatabase::tableColumnsKeepsStoredNames() {
    Files files;
    SQLite::Database db(files.path(QStringLiteral("t.db")).toStdString(), kOpenFlags);
    db.exec("CREATE TABLE \"odd\"\"name\" (Zeta TEXT, alpha INTEGER, \"Mixed Case\" REAL)");
    QCOMPARE(tableColumns(db, QStringLiteral("odd\"name")),
             (QStringList{"Zeta", "alpha", "Mixed Case"}));
    // The table is found under another case too, as SQLite itself would find it.
    QCOMPARE(tableColumns(db, QStringLiteral("ODD\"NAME")).size(), 3);
    // An absent table gives an empty list; it is for the caller to decide whether that is an
    // error.
    QCOMPARE(tableColumns(db, QStringLiteral("absent")), QStringList{});
}

void TestParkDatabase::rowFromStatementStorageClasses() {
    SQLite::Database db(":memory:", kOpenFlags);
    // One value of each storage class, and an empty text beside the NULL to show that the two are
    // told apart. The accented letter checks that text is read as UTF-8.
    QCOMPARE(rows(db,
                  "SELECT NULL AS n, -42 AS i, 2.5 AS r, 'vélo' AS t, x'00ff' AS b, "
                  "'' AS e"),
             QStringList{QStringLiteral("n=NULL i=-42 r=real:2.5 t='vélo' b=blob:00ff e=''")});
}

// Runs the tests without a display, which nothing here needs.
QTEST_GUILESS_MAIN(TestParkDatabase)
#include "test_park_database.moc"
