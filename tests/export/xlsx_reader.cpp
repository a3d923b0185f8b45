/*
 * Hands a workbook held in memory to a Python script in a child process and gives back what the
 * script prints, either parsed as a JSON object or as raw bytes. Both public functions share one
 * helper, which fails the running test itself and then returns an empty result.
 */
#include "xlsx_reader.h"

#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace xlsx_reader {

namespace {

const QString kPython = QStringLiteral("/usr/bin/python3");

// Runs the reader on the workbook saved in a temporary file; its standard output, or a null
// array (after a test failure) when it failed.
QByteArray run(const QByteArray& workbook, const QStringList& extra) {
    // Declared before the process and so destroyed after it: the folder outlasts the reader.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.xlsx"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(workbook) != workbook.size()) {
        QTest::qFail("cannot write the workbook", __FILE__, __LINE__);
        return {};
    }
    // QFile buffers its writes; closing flushes them, so the reader finds the whole workbook.
    file.close();
    QProcess reader;
    reader.start(kPython, QStringList{QStringLiteral(TAMBELIO_XLSX_READER), path} + extra);
    // The exit code counts only after a normal exit.
    if (!reader.waitForFinished(60'000) || reader.exitStatus() != QProcess::NormalExit ||
        reader.exitCode() != 0) {
        const QByteArray why = "the reader failed: " + reader.readAllStandardError();
        QTest::qFail(why.constData(), __FILE__, __LINE__);
        return {};
    }
    return reader.readAllStandardOutput();
}

}  // namespace

QJsonObject read(const QByteArray& workbook) {
    const QByteArray out = run(workbook, {});
    if (out.isNull()) {
        return {};
    }
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(out, &error);
    if (error.error != QJsonParseError::NoError) {
        QTest::qFail(qPrintable(error.errorString()), __FILE__, __LINE__);
        return {};
    }
    return json.object();
}

QByteArray part(const QByteArray& workbook, const QString& name) {
    return run(workbook, {QStringLiteral("--part"), name});
}

}  // namespace xlsx_reader
