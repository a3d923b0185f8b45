/*
 * Writes the PDF bytes to a temporary file, runs pdftotext, pdffonts and pdfinfo on it in turn,
 * and turns their output into pages, font lines and raw info. The first step that fails leaves its
 * reason in the failure field and ends the reading there, so callers check that field before they
 * use the rest.
 */
#include "pdf_reader.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace tambelio::testing {

namespace {

bool run(const QString& program, const QStringList& arguments, QString& output, QString& failure) {
    QProcess process;
    process.start(program, arguments);
    // A tool that cannot be started ends here too, since the wait then returns false. The exit
    // code means something only after a normal exit, hence the order of the tests.
    if (!process.waitForFinished(30'000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        failure = program + QStringLiteral(" failed: ") + process.errorString() + u' ' +
                  QString::fromUtf8(process.readAllStandardError());
        return false;
    }
    output = QString::fromUtf8(process.readAllStandardOutput());
    return true;
}

}  // namespace

PdfReading readPdf(const QByteArray& pdf) {
    PdfReading reading;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.pdf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size()) {
        reading.failure = QStringLiteral("cannot write ") + path;
        return reading;
    }
    file.close();

    QString text;
    QString fonts;
    // The chain stops at the first tool that fails, so a later one cannot overwrite its message.
    // The final "-" sends the text to standard output.
    if (!run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")},
             text, reading.failure) ||
        !run(QStringLiteral("pdffonts"), {path}, fonts, reading.failure) ||
        !run(QStringLiteral("pdfinfo"), {path}, reading.info, reading.failure)) {
        return reading;
    }
    // Pages end with a form feed.
    reading.pages = text.split(u'\f');
    // The last page ends with a form feed as well: "A\fB\f" splits into three parts, and the blank
    // third would count as a page.
    if (!reading.pages.isEmpty() && reading.pages.last().trimmed().isEmpty()) {
        reading.pages.removeLast();
    }
    // Two title lines, then one line per font: name type… encoding emb sub uni object ID.
    const QStringList lines = fonts.split(u'\n', Qt::SkipEmptyParts);
    // The type may hold spaces, so its lazy group grows until the columns after it fit: "Type 1"
    // stays whole before "WinAnsi no".
    static const QRegularExpression columns(
        QStringLiteral(R"(^(\S+)\s+(.+?)\s+(\S+)\s+(yes|no)\s+(yes|no)\s+(yes|no)\s+\d+\s+\d+$)"));
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QRegularExpressionMatch match = columns.match(lines[i]);
        if (!match.hasMatch()) {
            reading.failure = QStringLiteral("unexpected pdffonts line: ") + lines[i];
            return reading;
        }
        reading.fonts << QStringList{match.captured(1), match.captured(2), match.captured(3),
                                     match.captured(4)}
                             .join(u'|');
    }
    // Sorted so that tests can compare the list whatever order the fonts come in.
    reading.fonts.sort();
    return reading;
}

}  // namespace tambelio::testing
