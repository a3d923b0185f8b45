#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// Reads workbooks back with openpyxl and Python's zipfile (Debian's python3-openpyxl, through
// the system Python: a Python on PATH may lack it).
namespace xlsx_reader {

// What read_xlsx.py found: entries, defined names and, per sheet, cells by reference.
// Fails the running test (and returns {}) when the reader cannot open the workbook.
QJsonObject read(const QByteArray& workbook);

// The bytes of one entry of the archive.
QByteArray part(const QByteArray& workbook, const QString& name);

}  // namespace xlsx_reader
