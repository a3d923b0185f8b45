/*
 * Provides the host's desktop services as QObject plug-ins: showing a file, opening a web address
 * and listing Bluetooth serial ports. registerNativePlugins makes them children of the
 * application, and each constructor sets the object name that identifies its plug-in. Address
 * opening and port listing answer through their return value alone. revealFile answers whether the
 * request was taken, and the signal revealed tells how it ended.
 */
#include "native_plugins.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <QUrl>

#include <algorithm>

#include "core/plugin_channel.h"
#include "win32_platform.h"

namespace tambelio {

#ifdef Q_OS_WIN
namespace {
// Explorer hands the window to the running shell and ends within a second or two; the app
// module waits 15 s for the answer, so the plug-in answers before that in any case.
constexpr unsigned long kExplorerWaitMs = 10'000;
}  // namespace
#endif

SharePlugin::SharePlugin(QObject* parent) : QObject(parent) {
    setObjectName(QString::fromLatin1(plugins::kShare));
}

// True means the request was taken, not that the file is on screen. When the folder is opened
// straight away, revealed is emitted before this returns, so a caller must connect to it first.
bool SharePlugin::revealFile(const QString& path) {
    const QFileInfo file(path);
    if (path.isEmpty() || !file.exists()) {
        return false;
    }
    const QString absolute = file.absoluteFilePath();
#ifdef Q_OS_WIN
    // The handle belongs to this function until waitForProcessEnd closes it, so it goes to exactly
    // one wait.
    void* explorer =
        win32::startRevealInExplorer(QDir::toNativeSeparators(absolute).toStdWString());
    if (!explorer) {
        openFolderOf(absolute);
        return true;
    }
    // Told once Explorer has ended; the wait blocks a thread of its own, never the window.
    QThread* waiting =
        QThread::create([explorer] { win32::waitForProcessEnd(explorer, kExplorerWaitMs); });
    // With this as context the lambda runs in the plug-in's thread, and not at all once the
    // plug-in is destroyed. The wait ends after 10 s at the latest, so the signal also comes while
    // Explorer still runs.
    connect(waiting, &QThread::finished, this, [this, absolute] { emit revealed(absolute, true); });
    // QThread::create leaves the thread object to its caller; it is deleted once the thread has
    // finished.
    connect(waiting, &QThread::finished, waiting, &QObject::deleteLater);
    waiting->start();
    return true;
#else
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openFolderOf(absolute);
        return true;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(absolute).toString()} << QString();
    // The call is asynchronous, so the window stays responsive; without a reply within 5 s the
    // watcher finishes with an error.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, absolute](auto* w) {
        w->deleteLater();
        // An error also covers a desktop where no file manager offers this service.
        if (w->isError()) {
            openFolderOf(absolute);
        } else {
            emit revealed(absolute, true);
        }
    });
    return true;
#endif
}

// For /home/a/t.pdf this opens /home/a, while the signal still carries the path of the file
// itself.
void SharePlugin::openFolderOf(const QString& path) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
    emit revealed(path, false);
}

UrlLauncherPlugin::UrlLauncherPlugin(QObject* parent) : QObject(parent) {
    setObjectName(QString::fromLatin1(plugins::kUrlLauncher));
}

bool UrlLauncherPlugin::openUrl(const QString& url) {
    const QUrl parsed(url, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    if (!parsed.isValid() || parsed.host().isEmpty() || (scheme != u"https" && scheme != u"http")) {
        return false;
    }
    return QDesktopServices::openUrl(parsed);
}

namespace {

// "rfcomm2" before "rfcomm10", "COM3" before "COM12". Not QCollator: its numeric mode does
// nothing under the C locale, which services and minimal systems run with.
bool portNameLess(const QString& a, const QString& b) {
    // Cuts a name into its prefix and its trailing number: "rfcomm10" gives "rfcomm" and "10". A
    // name without trailing digits gets an empty number.
    auto split = [](const QString& name) {
        qsizetype digits = name.size();
        while (digits > 0 && name.at(digits - 1).isDigit()) {
            --digits;
        }
        // Leading zeros are dropped but the last digit stays: "COM007" gives "7" and "COM0" gives
        // "0".
        qsizetype zeros = digits;
        while (zeros < name.size() - 1 && name.at(zeros) == u'0') {
            ++zeros;
        }
        return std::pair{name.left(digits), name.mid(zeros)};
    };
    const auto [prefixA, numberA] = split(a);
    const auto [prefixB, numberB] = split(b);
    if (prefixA != prefixB) {
        return prefixA < prefixB;
    }
    // Without leading zeros the shorter number is the smaller one, so "2" comes before "10".
    // Nothing is converted to an integer, so long numbers cannot overflow.
    if (numberA.size() != numberB.size()) {
        return numberA.size() < numberB.size();
    }
    // "COM07" and "COM7" have equal numbers; comparing the whole names still gives them a fixed
    // order.
    return numberA != numberB ? numberA < numberB : a < b;
}

}  // namespace

ThermalPrinterPlugin::ThermalPrinterPlugin(QString deviceDirectory, QObject* parent)
    : QObject(parent), m_deviceDirectory(std::move(deviceDirectory)) {
    setObjectName(QString::fromLatin1(plugins::kThermalPrinter));
}

QVariantList ThermalPrinterPlugin::bluetoothPorts() const {
    struct Port {
        QString name;
        QString path;
    };
    std::vector<Port> ports;
#ifdef Q_OS_WIN
    for (const auto& port : win32::serialComPorts()) {
        // Bluetooth serial links are the BthModem devices.
        const QString device = QString::fromStdWString(port.device);
        if (device.contains(QStringLiteral("BthModem"), Qt::CaseInsensitive)) {
            const QString name = QString::fromStdWString(port.name);
            ports.push_back({name, name});
        }
    }
#else
    const QDir dir(m_deviceDirectory);
    // Device nodes are not regular files: without QDir::System the rfcomm entries would be left
    // out.
    const QFileInfoList nodes = dir.entryInfoList(
        {QStringLiteral("rfcomm*")}, QDir::System | QDir::Files | QDir::NoDotAndDotDot);
    for (const QFileInfo& node : nodes) {
        ports.push_back({node.fileName(), node.absoluteFilePath()});
    }
#endif
    // Sorting as plain text would put rfcomm10 before rfcomm2.
    std::sort(ports.begin(), ports.end(),
              [](const Port& a, const Port& b) { return portNameLess(a.name, b.name); });
    QVariantList list;
    for (const Port& port : ports) {
        list.append(
            QVariantMap{{QStringLiteral("name"), port.name}, {QStringLiteral("path"), port.path}});
    }
    return list;
}

void registerNativePlugins(QApplication& app) {
    // No pointer is kept: the application owns the plug-ins as their parent and deletes them with
    // itself.
    new ThermalPrinterPlugin(QStringLiteral("/dev"), &app);
    new SharePlugin(&app);
    new UrlLauncherPlugin(&app);
}

}  // namespace tambelio
