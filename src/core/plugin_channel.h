#pragma once

// Names of the native plug-ins that the window host registers with the application object,
// and of the methods the app module invokes on them (QMetaObject::invokeMethod). Shared by
// both sides; nothing else crosses between them. Constants only: the host includes it without
// linking the core.
namespace tambelio::plugins {

// revealFile(QString path) -> bool: shows a saved file in the file manager; false when it
// cannot. The signal revealed(QString path, bool byFileManager) then tells when it has.
inline constexpr char kShare[] = "tambelio.plugin.share";
inline constexpr char kRevealFile[] = "revealFile";
inline constexpr char kRevealed[] = "revealed(QString,bool)";

// openUrl(QString url) -> bool: opens a web address in the browser.
inline constexpr char kUrlLauncher[] = "tambelio.plugin.url_launcher";
inline constexpr char kOpenUrl[] = "openUrl";

// bluetoothPorts() -> QVariantList of {"name": QString, "path": QString}.
inline constexpr char kThermalPrinter[] = "tambelio.plugin.thermal_printer";
inline constexpr char kBluetoothPorts[] = "bluetoothPorts";

// The entry point of the app module:
// QWidget* tambelio_app_main(int argc, const char* const* argv, QWidget* window)
inline constexpr char kAppEntryPoint[] = "tambelio_app_main";

}  // namespace tambelio::plugins
