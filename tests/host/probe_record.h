#pragma once

// Reading what the probe module (probe_module.cpp) wrote.

#include <QFile>
#include <QMap>
#include <QString>

namespace probe {

// The probe module built by this folder's CMakeLists.txt, with and without its entry point.
inline QString modulePath() {
    return QStringLiteral(TAMBELIO_PROBE_MODULE);
}
inline QString moduleWithoutEntryPath() {
    return QStringLiteral(TAMBELIO_PROBE_NO_ENTRY_MODULE);
}

// "key=value" lines; a key written twice keeps its first value, which is the one that counts.
inline QMap<QString, QString> readRecord(const QString& path) {
    QMap<QString, QString> values;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return values;
    }
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0 && !values.contains(line.left(eq))) {
            values.insert(line.left(eq), line.mid(eq + 1));
        }
    }
    return values;
}

// How the probe writes one argument's bytes.
inline QString hexOf(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toHex());
}

}  // namespace probe
