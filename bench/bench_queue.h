#pragma once

#include <stdlib.h>

#include <QString>
#include <cstdio>

#include "cups_fixture.h"
#include "tickets/printer_api.h"

namespace tambelio::bench {

// A receipt printer for benchmarks: a raw queue of a private CUPS scheduler whose device is a
// loopback listener, as a network receipt printer. CUPS_SERVER points at it once started.
struct BenchQueue {
    testing::CupsScheduler cups;
    testing::RawPrinterListener listener;
    QString name;

    explicit BenchQueue(QString queueName) : name(std::move(queueName)) {}

    // False, with why on the error output, when the scheduler or the queue cannot be set up.
    bool start() {
        const QString failure = cups.start();
        if (!failure.isEmpty()) {
            std::fprintf(stderr, "Ordonnanceur CUPS : %s\n", qPrintable(failure));
            return false;
        }
        cups.useInThisProcess();
        const QString queue = cups.addRawQueue(name, listener.port());
        if (!queue.isEmpty()) {
            std::fprintf(stderr, "File d'impression : %s\n", qPrintable(queue));
            return false;
        }
        return true;
    }

    BtDevice device() const { return {name, QStringLiteral("printer:") + name}; }
};

}  // namespace tambelio::bench
