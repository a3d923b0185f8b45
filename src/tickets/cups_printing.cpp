#include "tickets/cups_printing.h"

#include <cups/cups.h>
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace tambelio {

namespace {

constexpr char kJobTitle[] = "TAMBELIO ticket";

// libcups writes to its socket without MSG_NOSIGNAL; a scheduler that drops the connection would
// end the whole program with SIGPIPE. The signal is held in this worker thread only, and a
// pending one is taken away before the mask is restored.
class SigpipeBlocked {
public:
    SigpipeBlocked() {
        sigemptyset(&m_pipe);
        sigaddset(&m_pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &m_pipe, &m_previous);
    }
    ~SigpipeBlocked() {
        sigset_t pending;
        sigemptyset(&pending);
        if (sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1) {
            const timespec now{0, 0};
            sigtimedwait(&m_pipe, nullptr, &now);
        }
        pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
    }
    SigpipeBlocked(const SigpipeBlocked&) = delete;
    SigpipeBlocked& operator=(const SigpipeBlocked&) = delete;

private:
    sigset_t m_pipe{};
    sigset_t m_previous{};
};

struct HttpClose {
    void operator()(http_t* http) const { httpClose(http); }
};
using Connection = std::unique_ptr<http_t, HttpClose>;

const char* noPassword(const char*, http_t*, const char*, const char*, void*) {
    return nullptr;
}

// One connection per call, bounded for the connection and for every read and write, so that a
// hung scheduler lets the worker end. libcups keeps its settings per thread: they are set here.
Connection connectScheduler(std::chrono::milliseconds timeout) {
    // The default callback would wait for a password on the terminal.
    cupsSetPasswordCB2(noPassword, nullptr);
    const int msec = static_cast<int>(timeout.count());
    Connection http(httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                 msec, nullptr));
    if (http) {
        httpSetTimeout(http.get(), static_cast<double>(msec) / 1000.0, nullptr, nullptr);
    }
    return http;
}

struct IppDelete {
    void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
using IppMessage = std::unique_ptr<ipp_t, IppDelete>;

bool hasReason(const QStringList& reasons, QLatin1String keyword) {
    // A reason may carry a severity suffix: "media-empty-error", "offline-report".
    return std::any_of(reasons.begin(), reasons.end(),
                       [keyword](const QString& reason) { return reason.startsWith(keyword); });
}

}  // namespace

std::optional<PrinterFault> cupsFault(bool stopped, const QStringList& reasons) {
    if (hasReason(reasons, QLatin1String("media-empty")) ||
        hasReason(reasons, QLatin1String("media-needed"))) {
        return PrinterFault::paperEnd;
    }
    if (hasReason(reasons, QLatin1String("cover-open")) ||
        hasReason(reasons, QLatin1String("door-open"))) {
        return PrinterFault::coverOpen;
    }
    if (hasReason(reasons, QLatin1String("offline")) ||
        hasReason(reasons, QLatin1String("shutdown"))) {
        return PrinterFault::offline;
    }
    if (stopped || hasReason(reasons, QLatin1String("paused"))) {
        return PrinterFault::stopped;
    }
    return std::nullopt;
}

PrinterStatus cupsPrinterStatus(const QString& printerName, std::chrono::milliseconds timeout) {
    const SigpipeBlocked guard;
    const Connection http = connectScheduler(timeout);
    if (!http) {
        return PrinterStatus::unknown();
    }
    // The queue name percent-encoded into the URI, as libcups itself builds it.
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0,
                     "/printers/%s", printerName.toUtf8().constData());
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    static const char* const kWanted[] = {"printer-state", "printer-state-reasons"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr,
                  kWanted);
    // cupsDoRequest takes the request and frees it.
    const IppMessage response(cupsDoRequest(http.get(), request, "/"));
    if (!response || ippGetStatusCode(response.get()) > IPP_STATUS_OK_CONFLICTING) {
        return PrinterStatus::unknown();
    }
    ipp_attribute_t* state = ippFindAttribute(response.get(), "printer-state", IPP_TAG_ENUM);
    const bool stopped = state != nullptr && ippGetInteger(state, 0) == IPP_PSTATE_STOPPED;
    QStringList reasons;
    if (ipp_attribute_t* found =
            ippFindAttribute(response.get(), "printer-state-reasons", IPP_TAG_KEYWORD)) {
        for (int i = 0; i < ippGetCount(found); ++i) {
            reasons << QString::fromUtf8(ippGetString(found, i, nullptr));
        }
    }
    const std::optional<PrinterFault> fault = cupsFault(stopped, reasons);
    return fault ? PrinterStatus::faulty(*fault) : PrinterStatus::ready();
}

QStringList cupsPrinterNames(std::chrono::milliseconds timeout) {
    const SigpipeBlocked guard;
    const Connection http = connectScheduler(timeout);
    if (!http) {
        return {};
    }
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests2(http.get(), &dests);
    QStringList names;
    for (int i = 0; i < count; ++i) {
        if (dests[i].instance == nullptr && dests[i].name != nullptr) {
            names << QString::fromUtf8(dests[i].name);
        }
    }
    cupsFreeDests(count, dests);
    return names;
}

bool cupsRawPrint(const QString& printerName, const QByteArray& bytes,
                  std::chrono::milliseconds timeout) {
    const SigpipeBlocked guard;
    const Connection http = connectScheduler(timeout);
    if (!http) {
        return false;
    }
    const QByteArray queue = printerName.toUtf8();
    // Refused here when the queue does not exist or rejects jobs; a paused queue accepts.
    const int job = cupsCreateJob(http.get(), queue.constData(), kJobTitle, 0, nullptr);
    if (job <= 0) {
        return false;
    }
    // Raw: the scheduler runs no filter, so the printer gets exactly these bytes.
    if (cupsStartDocument(http.get(), queue.constData(), job, kJobTitle, CUPS_FORMAT_RAW, 1) !=
        HTTP_STATUS_CONTINUE) {
        cupsCancelJob2(http.get(), queue.constData(), job, 0);
        return false;
    }
    bool sent = true;
    if (!bytes.isEmpty()) {
        sent = cupsWriteRequestData(http.get(), bytes.constData(),
                                    static_cast<size_t>(bytes.size())) == HTTP_STATUS_CONTINUE;
    }
    // The document counts only once the scheduler answers for it.
    const ipp_status_t status = cupsFinishDocument(http.get(), queue.constData());
    const bool accepted = sent && status < IPP_STATUS_REDIRECTION_OTHER_SITE;
    if (!accepted) {
        cupsCancelJob2(http.get(), queue.constData(), job, 0);
    }
    return accepted;
}

}  // namespace tambelio
