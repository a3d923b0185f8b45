/*
 * Builds the device entries offered for printing: spooler queue names go through a
 * software-printer filter, serial ports are read out of registry query text. Both put a prefix
 * before the address, which tells the two kinds apart.
 */
#include "tickets/printer_devices.h"

#include <QRegularExpression>
#include <algorithm>

namespace tambelio {

bool isSoftwarePrinter(const QString& name) {
    // Matches anywhere in the name and in any case, so "Print to PDF" is left out. Compiled once,
    // on the first call.
    static const QRegularExpression kSoftware(QStringLiteral("pdf|xps|onenote|fax|anydesk|send to"),
                                              QRegularExpression::CaseInsensitiveOption);
    return kSoftware.match(name).hasMatch();
}

std::vector<BtDevice> spoolerDevices(const QStringList& printerNames) {
    std::vector<BtDevice> devices;
    for (const QString& name : printerNames) {
        if (!isSoftwarePrinter(name)) {
            devices.push_back({name, QString::fromLatin1(kSpoolerPrefix) + name});
        }
    }
    return devices;
}

QString serialDeviceName(const QString& port, bool bluetooth) {
    return port + (bluetooth ? QStringLiteral(" (Bluetooth)") : QStringLiteral(" (port série)"));
}

std::vector<BtDevice> parseSerialCommQuery(const QString& regOutput) {
    // \s and \S in their ASCII sense; a carriage return at the end of a line is white space.
    static const QRegularExpression kLine(
        QStringLiteral("^[ \\t\\r\\n\\f\\v]*([^ \\t\\r\\n\\f\\v]+)[ \\t\\r\\n\\f\\v]+REG_SZ"
                       "[ \\t\\r\\n\\f\\v]+(COM[0-9]+)[ \\t\\r\\n\\f\\v]*$"));
    std::vector<BtDevice> devices;
    for (const QString& line : regOutput.split(u'\n')) {
        const QRegularExpressionMatch m = kLine.match(line);
        if (!m.hasMatch()) {
            continue;
        }
        const QString port = m.captured(2);
        // For "\Device\BthModem0 REG_SZ COM7", capture 1 contains "bth" once lowered, which gives
        // "COM7 (Bluetooth)" with the address "com:COM7".
        const bool bluetooth = m.captured(1).toLower().contains(QStringLiteral("bth"));
        devices.push_back(
            {serialDeviceName(port, bluetooth), QString::fromLatin1(kSerialPrefix) + port});
    }
    // Text order, not numeric: COM10 comes before COM7.
    std::sort(devices.begin(), devices.end(),
              [](const BtDevice& a, const BtDevice& b) { return a.name < b.name; });
    return devices;
}

}  // namespace tambelio
