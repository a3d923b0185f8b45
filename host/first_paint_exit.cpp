/*
 * Ends the process after the first paint of a named widget, for timing start-up. A filter on the
 * application sees the events of every object, waits for that paint and queues the final step,
 * which writes the name and quits. If no such widget paints, the program simply runs on.
 */
#include "first_paint_exit.h"

#include <QApplication>
#include <QEvent>

namespace tambelio {

namespace {

class FirstPaintExit : public QObject {
public:
    FirstPaintExit(QString name, std::FILE* out, QObject* parent)
        : QObject(parent), m_name(std::move(name)), m_out(out) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!m_seen && event->type() == QEvent::Paint && watched->objectName() == m_name) {
            m_seen = true;
            // Queued: the widget's children and the flush to the screen belong to the frame.
            QMetaObject::invokeMethod(
                this, [this] { finish(); }, Qt::QueuedConnection);
        }
        // The event is never consumed, so the widget still paints.
        return false;
    }

private:
    void finish() {
        const QByteArray line = (m_name + u'\n').toUtf8();
        std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), m_out);
        std::fflush(m_out);
        QCoreApplication::quit();
    }

    QString m_name;
    std::FILE* m_out;
    bool m_seen = false;
};

}  // namespace

void quitAfterFirstPaintIfAsked(QApplication& app) {
    const QString name = qEnvironmentVariable("TAMBELIO_QUIT_AFTER_PAINT");
    if (!name.isEmpty()) {
        quitAfterFirstPaint(app, name, stdout);
    }
}

void quitAfterFirstPaint(QApplication& app, const QString& name, std::FILE* out) {
    // Owned by the application, which deletes the filter with its other children.
    app.installEventFilter(new FirstPaintExit(name, out, &app));
}

}  // namespace tambelio
