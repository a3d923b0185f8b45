#include "answering_terminal.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace tambelio::testing {

AnsweringTerminal::AnsweringTerminal() {
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0) {
        return;
    }
    const char* name = ::ptsname(m_master);
    if (name == nullptr) {
        return;
    }
    m_slavePath = QString::fromLocal8Bit(name);
    // Held open, so that the terminal lives between the program's opens, as a port does.
    m_slave = ::open(name, O_RDWR | O_NOCTTY);
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    m_notifier = std::make_unique<QSocketNotifier>(m_master, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] { readAll(); });
}

AnsweringTerminal::~AnsweringTerminal() {
    m_notifier.reset();
    if (m_slave >= 0) {
        ::close(m_slave);
    }
    if (m_master >= 0) {
        ::close(m_master);
    }
}

void AnsweringTerminal::readAll() {
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        m_received.append(buffer, n);
    }
    // Each complete DLE EOT n gets its answer, once.
    while (m_scanned + 3 <= m_received.size()) {
        if (m_received.at(m_scanned) == '\x10' && m_received.at(m_scanned + 1) == '\x04') {
            const int request = m_received.at(m_scanned + 2);
            if (m_answers.contains(request)) {
                const char byte = m_answers.value(request);
                [[maybe_unused]] const ssize_t written = ::write(m_master, &byte, 1);
            }
            m_scanned += 3;
        } else {
            ++m_scanned;
        }
    }
}

}  // namespace tambelio::testing
