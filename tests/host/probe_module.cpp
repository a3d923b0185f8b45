// A stand-in for the app module. What its entry point does is chosen by TAMBELIO_PROBE_MODE:
//   "null"   gives no view;
//   "still"  gives a plain view named "probe-view" and does nothing more;
//   "record" writes what it received and saw to the file named by TAMBELIO_PROBE_OUT, one
//            "key=value" a line, then drives the window: first show, a resize, then close.
// Built a second time with TAMBELIO_PROBE_NO_ENTRY to stand for a module without entry point.

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QResizeEvent>
#include <QTimer>
#include <QWidget>

#include "core/plugin_channel.h"

#define PROBE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

void record(const QString& key, const QString& value) {
    QFile out(qEnvironmentVariable("TAMBELIO_PROBE_OUT"));
    if (out.open(QIODevice::Append | QIODevice::Text)) {
        out.write((key + u'=' + value + u'\n').toUtf8());
    }
}

QString rectText(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The host resizes the view with its window; after the first show the probe resizes the
// window once and closes it when the view has followed.
class ProbeView : public QWidget {
public:
    ProbeView(QWidget* window) : QWidget(window), m_window(window) {}

    static constexpr QSize kResized{480, 800};

protected:
    void showEvent(QShowEvent* event) override {
        QWidget::showEvent(event);
        if (m_shown) {
            return;
        }
        m_shown = true;
        record(QStringLiteral("shown.view"), rectText(geometry()));
        record(QStringLiteral("shown.client"), rectText(m_window->rect()));
        record(QStringLiteral("shown.parent"),
               parentWidget() == m_window ? QStringLiteral("window") : QStringLiteral("other"));
        // The keyboard focus counts once the window is active, which comes a little later.
        auto* poll = new QTimer(this);
        connect(poll, &QTimer::timeout, this, [this, poll, tries = 0]() mutable {
            if (!m_window->isActiveWindow() && ++tries < 250) {
                return;
            }
            poll->deleteLater();
            record(QStringLiteral("focus"), QApplication::focusWidget() == this
                                                ? QStringLiteral("view")
                                                : QStringLiteral("elsewhere"));
            m_window->resize(kResized);
        });
        poll->start(20);
        // Closes anyway if the resize never reaches the view; the test then misses its line.
        QTimer::singleShot(20000, m_window, &QWidget::close);
    }

    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        if (m_shown && !m_resized && event->size() == kResized) {
            m_resized = true;
            record(QStringLiteral("resized.view"), rectText(geometry()));
            record(QStringLiteral("resized.client"), rectText(m_window->rect()));
            QTimer::singleShot(0, m_window, &QWidget::close);
        }
    }

private:
    QWidget* m_window;
    bool m_shown = false;
    bool m_resized = false;
};

}  // namespace

#ifndef TAMBELIO_PROBE_NO_ENTRY
PROBE_EXPORT QWidget* tambelio_app_main(int argc, const char* const* argv, QWidget* window) {
    const QString mode = qEnvironmentVariable("TAMBELIO_PROBE_MODE");
    if (mode == QLatin1String("still") && window != nullptr) {
        auto* view = new QWidget(window);
        view->setObjectName(QStringLiteral("probe-view"));
        return view;
    }
    if (mode != QLatin1String("record") || window == nullptr) {
        return nullptr;
    }
    auto hex = [](const char* bytes) {
        return bytes == nullptr ? QStringLiteral("null")
                                : QString::fromLatin1(QByteArray(bytes).toHex());
    };
    record(QStringLiteral("argc"), QString::number(argc));
    for (int i = 0; i < argc; ++i) {
        record(QStringLiteral("argv.%1").arg(i), hex(argv[i]));
    }
    record(QStringLiteral("title"), window->windowTitle());
    record(QStringLiteral("visibleAtEntry"),
           window->isVisible() ? QStringLiteral("yes") : QStringLiteral("no"));
    record(QStringLiteral("size"),
           QStringLiteral("%1x%2").arg(window->width()).arg(window->height()));
    record(QStringLiteral("pos"), QStringLiteral("%1,%2").arg(window->x()).arg(window->y()));
    record(QStringLiteral("icon"),
           window->windowIcon().isNull() ? QStringLiteral("none") : QStringLiteral("set"));
    // The plug-ins are there before the module runs: it may call them while it builds.
    QStringList plugins;
    for (const char* name : {tambelio::plugins::kShare, tambelio::plugins::kUrlLauncher,
                             tambelio::plugins::kThermalPrinter}) {
        if (qApp->findChild<QObject*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly)) {
            plugins << QString::fromLatin1(name);
        }
    }
    record(QStringLiteral("plugins"), plugins.join(u' '));
    return new ProbeView(window);
}
#else
PROBE_EXPORT int tambelio_probe_without_entry() {
    return 0;
}
#endif
