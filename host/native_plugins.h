#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>

class QApplication;

namespace tambelio {

// Shows a saved file in the desktop's file manager.
class SharePlugin : public QObject {
    Q_OBJECT
public:
    explicit SharePlugin(QObject* parent = nullptr);
    // False when the path is not an existing file. On Linux the file manager is asked through
    // D-Bus (org.freedesktop.FileManager1.ShowItems); if that fails, the folder is opened. On
    // Windows "explorer.exe /select," is started and `revealed` comes once it has ended.
    Q_INVOKABLE bool revealFile(const QString& path);

signals:
    // How the last request ended: by the file manager, or by opening the folder.
    void revealed(const QString& path, bool byFileManager);

private:
    void openFolderOf(const QString& path);
};

// Opens a web address in the browser.
class UrlLauncherPlugin : public QObject {
    Q_OBJECT
public:
    explicit UrlLauncherPlugin(QObject* parent = nullptr);
    // Only http and https addresses are opened: the address may come from stored data.
    Q_INVOKABLE bool openUrl(const QString& url);
};

// Lists the Bluetooth serial ports of the machine.
class ThermalPrinterPlugin : public QObject {
    Q_OBJECT
public:
    // `deviceDirectory` is where the rfcomm nodes live (/dev).
    explicit ThermalPrinterPlugin(QString deviceDirectory = QStringLiteral("/dev"),
                                  QObject* parent = nullptr);
    // {"name": "rfcomm0", "path": "/dev/rfcomm0"} on Linux, {"name": "COM5", "path": "COM5"}
    // on Windows; sorted by name.
    Q_INVOKABLE QVariantList bluetoothPorts() const;

private:
    QString m_deviceDirectory;
};

// Registers the three plug-ins with the application object under their names.
void registerNativePlugins(QApplication& app);

}  // namespace tambelio
