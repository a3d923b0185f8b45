#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include "core/models.h"

namespace tambelio {

// The longest export file name: the usual file systems accept 255 bytes, and the file is
// first written beside it under its name and a 7-character temporary suffix.
inline constexpr int kMaxFileNameBytes = 255 - 7;

// "TAMBELIO_" + the parking name with its accents folded ("é" gives "e") and every run of
// characters other than ASCII letters and digits as one "-" + "_" + the first day
// (yyyy-MM-dd), and "_" + the last day when it differs + "." + extension. An empty name counts
// as "-", like a name of only other characters, so the name always keeps its three parts. A
// long name is cut so that the whole stays within kMaxFileNameBytes, dates and extension whole.
QString exportFileName(const QString& parkingName, const HistoryFilter& filter,
                       const QString& extension);

// Saves `bytes` as `fileName` in the "TAMBELIO" folder of `documentsFolder` (the user's
// documents folder when empty), created when missing, replacing a former export whole: the
// bytes go to a file beside it that is renamed over it once flushed to disk, so a failure
// never leaves a half file under the final name nor destroys the former export. Then the
// host's share plug-in shows the file and this waits until it has (at most 15 s); without the
// plug-in (tests, a bare module) the file is only saved. Returns the full path of the file.
// Throws TambelioError naming the path and the reason when the file cannot be saved, or when
// the plug-in refuses the file or does not answer in time (the file then stays saved).
// `contentType` is for hand-offs that share by type; the file manager does not need it.
QCoro::Task<QString> shareExport(QString fileName, QByteArray bytes, QString contentType,
                                 QString documentsFolder = {});

}  // namespace tambelio
