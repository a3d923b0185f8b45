/*
 * Wraps the delivery of each event so that an exception is logged instead of leaving the event
 * loop.
 */
#include "host_application.h"

#include <QDebug>
#include <exception>

namespace tambelio {

HostApplication::HostApplication(int& argc, char** argv) : QApplication(argc, argv) {
}

bool HostApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        qCritical().noquote() << QStringLiteral("TAMBELIO erreur\u00A0: ") +
                                     QString::fromUtf8(e.what());
    } catch (...) {
        qCritical().noquote() << QStringLiteral("TAMBELIO erreur\u00A0: erreur inconnue");
    }
    // Reached only after an exception: the event is reported as not handled.
    return false;
}

}  // namespace tambelio
