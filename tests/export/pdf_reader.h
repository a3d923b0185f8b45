#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// A PDF read back by poppler's command-line tools, as a reader other than ours sees it.
namespace tambelio::testing {

struct PdfReading {
    // Empty when every tool ran; otherwise what went wrong.
    QString failure;
    // Text of each page, laid out as on paper (pdftotext -layout).
    QStringList pages;
    // One line per font: name, type, encoding, embedded (pdffonts).
    QStringList fonts;
    // pdfinfo's "Key: value" lines.
    QString info;
};

PdfReading readPdf(const QByteArray& pdf);

}  // namespace tambelio::testing
