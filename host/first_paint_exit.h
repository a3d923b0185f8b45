#pragma once

#include <QString>
#include <cstdio>

class QApplication;

namespace tambelio {

// Start-up timing (bench/bench_startup): when TAMBELIO_QUIT_AFTER_PAINT names a widget, the
// process writes that name and a line break on its standard output and quits once the frame
// holding that widget's first paint is drawn. Without the variable nothing is installed.
void quitAfterFirstPaintIfAsked(QApplication& app);

// The same for the widget whose objectName is `name`, writing to `out`.
void quitAfterFirstPaint(QApplication& app, const QString& name, std::FILE* out);

}  // namespace tambelio
