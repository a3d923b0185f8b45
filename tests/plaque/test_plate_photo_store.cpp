/*
 * Checks what PlatePhotoStore leaves on disk, with a temporary folder per test. purgeExpired() is
 * a coroutine, so QCoro::waitFor runs it to its end before the folder is examined; its result is
 * the number of photos removed.
 */
#include <QCoroTask>
#include <QTemporaryDir>
#include <QtTest>

#include "plaque/plate_photo_store.h"

using namespace tambelio;

namespace {

// The file is closed, and so written out, when `file` goes out of scope, before the caller starts
// a purge.
void touch(const QString& path, const QByteArray& content = "jpeg") {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

}  // namespace

class TestPlatePhotoStore : public QObject {
    Q_OBJECT

private slots:
    void firstStartCreatesTheFolderAndNoMedia() {
        QTemporaryDir base;
        const PlatePhotoStore photos(base.path(), 7);
        QCOMPARE(photos.folder(), base.filePath(QStringLiteral("plaques")));
        // The .nomedia file made by this same call is not counted.
        QCOMPARE(QCoro::waitFor(photos.purgeExpired()), 0);
        QVERIFY(QFileInfo(photos.folder()).isDir());
        const QFileInfo noMedia(photos.folder() + QStringLiteral("/.nomedia"));
        QVERIFY(noMedia.isFile());
        QCOMPARE(noMedia.size(), 0);
        QVERIFY(!photos.enabled());
        QCOMPARE(photos.retentionDays(), 7);
    }

    // The files are seconds old and the retention is seven days, yet all three go: age does not
    // protect a photo. Hidden files count too; sub-folders and their content stay.
    void purgeRemovesEveryPhotoButKeepsNoMediaAndFolders() {
        QTemporaryDir base;
        const PlatePhotoStore photos(base.path(), 7);
        QCoro::waitFor(photos.purgeExpired());
        const QString folder = photos.folder();
        touch(folder + QStringLiteral("/p1.jpg"));
        touch(folder + QStringLiteral("/vieille photo (2).png"));
        touch(folder + QStringLiteral("/.cachée"));
        QVERIFY(QDir(folder).mkdir(QStringLiteral("archives")));
        touch(folder + QStringLiteral("/archives/garder.jpg"));

        QCOMPARE(QCoro::waitFor(photos.purgeExpired()), 3);
        // Without QDir::Hidden the listing would leave out .nomedia and any hidden file the purge
        // had missed.
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 (QStringList{".nomedia", "archives"}));
        QVERIFY(QFile::exists(folder + QStringLiteral("/archives/garder.jpg")));
    }

    void noMediaIsNotRewrittenOnceThere() {
        QTemporaryDir base;
        const PlatePhotoStore photos(base.path(), 7);
        // The marker is written when the purge creates the folder itself, so making it beforehand
        // leaves it unmarked.
        QVERIFY(QDir().mkpath(photos.folder()));
        // An existing folder is used as it is.
        QCOMPARE(QCoro::waitFor(photos.purgeExpired()), 0);
        QVERIFY(!QFile::exists(photos.folder() + QStringLiteral("/.nomedia")));
    }

    void unusableFolderCountsNothing() {
        QTemporaryDir base;
        // A file where the application folder should be: nothing can be created below it.
        touch(base.filePath(QStringLiteral("bloque")));
        const PlatePhotoStore photos(base.filePath(QStringLiteral("bloque")), 7);
        // The failure shows as a count of zero, not as an exception.
        QCOMPARE(QCoro::waitFor(photos.purgeExpired()), 0);
    }

    void finalizeKeepsNoPhoto() {
        QTemporaryDir base;
        QVERIFY(!PlatePhotoStore(base.path(), 7).finalize().has_value());
    }
};

QTEST_GUILESS_MAIN(TestPlatePhotoStore)
#include "test_plate_photo_store.moc"
