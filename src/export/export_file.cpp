#include "export/export_file.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QDir>
#include <QMetaMethod>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <chrono>
#include <filesystem>
#include <system_error>

#include "core/blocking_call.h"
#include "core/errors.h"
#include "core/plugin_channel.h"

namespace tambelio {

namespace {

using namespace std::chrono_literals;

// The file manager answers within a few seconds; the plug-in bounds its own waits below this.
constexpr auto kRevealLimit = 15s;
// Writing a report takes milliseconds; a disk that stalls this long is reported as failing.
constexpr auto kSaveLimit = 60s;

QString shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

QString systemReason(const std::error_code& error) {
    return QString::fromLocal8Bit(error.message());
}

// Creates the folder and writes the file whole; returns why it failed, or nothing.
QString saveWhole(const QString& folder, const QString& path, const QByteArray& bytes) {
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(folder.toStdU16String()), error);
    if (error) {
        return QStringLiteral("Impossible de créer le dossier ") + shown(folder) +
               QStringLiteral("\u00A0: ") + systemReason(error);
    }
    QSaveFile file(path);
    const auto failed = [&path](const QString& reason) {
        return QStringLiteral("Impossible d'écrire ") + shown(path) + QStringLiteral("\u00A0: ") +
               reason;
    };
    if (!file.open(QIODevice::WriteOnly)) {
        return failed(file.errorString());
    }
    // A short write sets no error; the next write fails with the reason (a full disk).
    for (qsizetype written = 0; written < bytes.size();) {
        const qint64 count = file.write(bytes.constData() + written, bytes.size() - written);
        if (count <= 0) {
            const QString reason = file.errorString();
            file.cancelWriting();
            return failed(reason);
        }
        written += count;
    }
    // Flushes to disk, then renames over the former file.
    if (!file.commit()) {
        return failed(file.errorString());
    }
    return {};
}

// Receives the plug-in's revealed(QString, bool) by name: its class lives in the host.
class RevealWaiter : public QObject {
    Q_OBJECT
public:
    explicit RevealWaiter(QString path) : m_path(std::move(path)) {}
    bool answered = false;

public slots:
    void onRevealed(const QString& path, bool /*byFileManager*/) {
        if (QDir::cleanPath(QDir::fromNativeSeparators(path)) == m_path) {
            answered = true;
            emit done();
        }
    }

signals:
    void done();

private:
    QString m_path;
};

QObject* sharePlugin() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        return nullptr;
    }
    return app->findChild<QObject*>(QString::fromLatin1(plugins::kShare),
                                    Qt::FindDirectChildrenOnly);
}

bool connectRevealed(QObject* plugin, RevealWaiter& waiter) {
    const QMetaObject* meta = plugin->metaObject();
    const int signal = meta->indexOfSignal(plugins::kRevealed);
    const int slot = waiter.metaObject()->indexOfSlot("onRevealed(QString,bool)");
    if (signal < 0 || slot < 0) {
        return false;
    }
    return bool(
        QObject::connect(plugin, meta->method(signal), &waiter, waiter.metaObject()->method(slot)));
}

QCoro::Task<void> reveal(QString path) {
    QObject* plugin = sharePlugin();
    if (!plugin) {
        co_return;
    }
    RevealWaiter waiter(path);
    // Connected first: a plug-in may answer before revealFile returns.
    const bool told = connectRevealed(plugin, waiter);
    bool accepted = false;
    const bool invoked =
        QMetaObject::invokeMethod(plugin, plugins::kRevealFile, Qt::DirectConnection,
                                  Q_RETURN_ARG(bool, accepted), Q_ARG(QString, path));
    if (!invoked || !accepted) {
        throw TambelioError(QStringLiteral("Impossible d'afficher ") + shown(path) +
                            QStringLiteral(" dans l'explorateur de fichiers (le fichier est "
                                           "enregistré)"));
    }
    if (told && !waiter.answered) {
        co_await qCoro(&waiter, &RevealWaiter::done, kRevealLimit);
        if (!waiter.answered) {
            throw TambelioError(QStringLiteral("L'explorateur de fichiers n'a pas répondu "
                                               "pour ") +
                                shown(path) + QStringLiteral(" (le fichier est enregistré)"));
        }
    }
}

}  // namespace

QString exportFileName(const QString& parkingName, const HistoryFilter& filter,
                       const QString& extension) {
    static const QRegularExpression notAsciiAlnum(QStringLiteral("[^A-Za-z0-9]+"));
    // Accents folded first: "Marché" gives "Marche", not "March-".
    QString name;
    for (const QChar c : parkingName.normalized(QString::NormalizationForm_KD)) {
        if (c.category() != QChar::Mark_NonSpacing) {
            name += c;
        }
    }
    name.replace(notAsciiAlnum, QStringLiteral("-"));
    if (name.isEmpty()) {
        name = QStringLiteral("-");
    }
    const QString first = filter.from.toIsoString().left(10);
    const QString last = filter.to.toIsoString().left(10);
    const QString dates = first == last ? first : first + u'_' + last;
    const QString prefix = QStringLiteral("TAMBELIO_");
    const QString suffix = u'_' + dates + u'.' + extension;
    // Only the parking's name gives way (ASCII by now, one byte a character).
    return prefix + name.left(kMaxFileNameBytes - prefix.size() - suffix.size()) + suffix;
}

QCoro::Task<QString> shareExport(QString fileName, QByteArray bytes,
                                 [[maybe_unused]] QString contentType, QString documentsFolder) {
    const QString documents =
        documentsFolder.isEmpty()
            ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
            : documentsFolder;
    if (documents.isEmpty()) {
        throw TambelioError(QStringLiteral("Impossible de trouver le dossier Documents"));
    }
    const QString folder =
        QDir::cleanPath(QDir(documents).absoluteFilePath(QStringLiteral("TAMBELIO")));
    const QString path = QDir::cleanPath(folder + u'/' + fileName);

    // Off the UI thread: flushing to disk can stall.
    auto saving = runBlocking<QString>(
        [folder, path, bytes] { return saveWhole(folder, path, bytes); }, kSaveLimit,
        QStringLiteral("Impossible d'écrire ") + shown(path) +
            QStringLiteral("\u00A0: le disque ne répond pas"));
    const QString failure = co_await std::move(saving);
    if (!failure.isEmpty()) {
        throw TambelioError(failure);
    }
    auto revealing = reveal(path);
    co_await std::move(revealing);
    co_return shown(path);
}

}  // namespace tambelio

#include "export_file.moc"
