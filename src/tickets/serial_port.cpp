#include "tickets/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>

#include "tickets/printer_devices.h"

namespace tambelio {

namespace {

// An on-board port name (ttyS*) exists for every slot the 8250 driver reserves, with or without
// a chip behind it. serial_core's "type" attribute is the UART type the kernel identified;
// 0 (PORT_UNKNOWN) means no chip answered. It holds whatever the driver's name ("serial8250",
// "port", a PNP or platform driver), which differs between kernels.
bool hasUart(const QString& sysfsRoot, const QString& node) {
    const QString tty = sysfsRoot + QStringLiteral("/class/tty/") + node;
    if (!QFile::exists(tty + QStringLiteral("/device"))) {
        return false;
    }
    QFile type(tty + QStringLiteral("/type"));
    if (!type.open(QIODevice::ReadOnly)) {
        return false;
    }
    bool ok = false;
    const int value = QString::fromLatin1(type.readAll()).trimmed().toInt(&ok);
    return ok && value != 0;
}

using SteadyClock = std::chrono::steady_clock;

int millisecondsUntil(SteadyClock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

// Every byte of `bytes` out, waiting only in polls of `waitMs()` milliseconds: false as soon
// as one wait passes with nothing written, or the line fails.
bool writeAll(int fd, const QByteArray& bytes, const std::function<int()>& waitMs) {
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n =
            ::write(fd, bytes.constData() + written, static_cast<size_t>(bytes.size() - written));
        if (n > 0) {
            written += n;
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            return false;
        }
        pollfd ready{fd, POLLOUT, 0};
        const int polled = ::poll(&ready, 1, waitMs());
        if (polled < 0 && errno == EINTR) {
            continue;
        }
        if (polled <= 0 || (ready.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
            return false;
        }
    }
    return true;
}

// Reads into `received` until `complete` holds, the line hangs up or `deadline` passes.
void readUntil(int fd, QByteArray& received, const std::function<bool(const QByteArray&)>& complete,
               SteadyClock::time_point deadline) {
    while (!complete(received)) {
        char buffer[64];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            received.append(buffer, n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            return;
        }
        const int left = millisecondsUntil(deadline);
        if (left <= 0) {
            return;
        }
        pollfd ready{fd, POLLIN, 0};
        const int polled = ::poll(&ready, 1, left);
        if (polled < 0 && errno == EINTR) {
            continue;
        }
        if (polled <= 0 || (ready.revents & POLLIN) == 0) {
            return;
        }
    }
}

}  // namespace

bool isCharacterDevice(const QString& path) {
    struct stat st {};
    return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &st) == 0 &&
           S_ISCHR(st.st_mode);
}

std::vector<BtDevice> linuxSerialPorts(const QString& deviceDir, const QString& sysfsRoot) {
    static const QRegularExpression kPort(QStringLiteral("^(ttyUSB|ttyACM|rfcomm|ttyS)[0-9]+$"));
    const QDir dir(deviceDir);
    std::vector<BtDevice> devices;
    for (const QString& node : dir.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        const QRegularExpressionMatch m = kPort.match(node);
        const QString path = dir.filePath(node);
        if (!m.hasMatch() || !isCharacterDevice(path)) {
            continue;
        }
        const QString kind = m.captured(1);
        if (kind == QStringLiteral("ttyS") && !hasUart(sysfsRoot, node)) {
            continue;
        }
        devices.push_back({serialDeviceName(node, kind == QStringLiteral("rfcomm")),
                           QString::fromLatin1(kSerialPrefix) + path});
    }
    std::sort(devices.begin(), devices.end(),
              [](const BtDevice& a, const BtDevice& b) { return a.name < b.name; });
    return devices;
}

bool serialWrite(const QString& path, const QByteArray& bytes,
                 std::chrono::milliseconds stallTimeout) {
    // Non-blocking, so that neither the open (a port without CLOCAL waits for carrier) nor a
    // port whose other end never reads can hold the worker: every wait is a bounded poll().
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    termios settings{};
    if (::tcgetattr(fd, &settings) == 0) {
        // With output processing on, the line discipline turns each 0A into 0D 0A, also inside
        // a QR code or a length byte. Nothing else is changed: the port keeps its speed and parity.
        if ((settings.c_oflag & OPOST) != 0) {
            settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
            if (::tcsetattr(fd, TCSANOW, &settings) != 0) {
                ::close(fd);
                return false;
            }
        }
    }
    // Not a tty (tcgetattr failed): the bytes go out unprocessed anyway.

    const int stallMs =
        static_cast<int>(std::max<std::chrono::milliseconds::rep>(stallTimeout.count(), 0));
    // Each wait restarts once a byte has left: a slow port that keeps moving is not stalled.
    const bool complete = writeAll(fd, bytes, [stallMs] { return stallMs; });
    if (!complete) {
        // close() on a serial port waits up to its closing time (30 s by default) for queued
        // output to drain; a stalled job is dropped instead.
        ::tcflush(fd, TCOFLUSH);
    }
    ::close(fd);
    return complete;
}

std::optional<QByteArray> serialExchange(const QString& path, const QByteArray& request,
                                         const std::function<bool(const QByteArray&)>& complete,
                                         std::chrono::milliseconds answerWait) {
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return QByteArray();
    }
    termios saved{};
    if (::tcgetattr(fd, &saved) != 0) {
        ::close(fd);
        return std::nullopt;
    }
    // Raw for the exchange: no echo of the answer, no byte taken as a line end or a signal.
    termios raw = saved;
    raw.c_iflag &=
        ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    QByteArray received;
    if (::tcsetattr(fd, TCSANOW, &raw) == 0) {
        // Bytes that came before the request are not its answer.
        ::tcflush(fd, TCIFLUSH);
        const SteadyClock::time_point deadline = SteadyClock::now() + answerWait;
        if (writeAll(fd, request, [deadline] { return millisecondsUntil(deadline); })) {
            readUntil(fd, received, complete, SteadyClock::now() + answerWait);
        }
    }
    // Nothing left queued, so that close() does not wait for a port that never drains.
    ::tcflush(fd, TCIOFLUSH);
    ::tcsetattr(fd, TCSANOW, &saved);
    ::close(fd);
    return received;
}

}  // namespace tambelio
