#pragma once

#include <QStringList>
#include <deque>
#include <functional>

#include "tickets/printer_api.h"

namespace tambelio::testing {

// A back-end that answers from scripts and records what it was asked. An empty script
// answers with the default.
struct ScriptedPrinterApi : BluetoothPrinterApi {
    std::deque<bool> permissions;        // default true
    std::deque<bool> connects;           // default true
    std::deque<bool> writes;             // default true
    std::deque<PrinterStatus> statuses;  // default unknown
    std::vector<BtDevice> devices;
    bool open = false;
    // Called after each write with the number of writes so far (the printer may vanish).
    std::function<void(int)> afterWrite;

    QStringList calls;
    std::vector<QByteArray> written;  // accepted jobs only

    static bool next(std::deque<bool>& script) {
        if (script.empty()) {
            return true;
        }
        const bool answer = script.front();
        script.pop_front();
        return answer;
    }

    QCoro::Task<bool> permissionGranted() override {
        calls << QStringLiteral("permission");
        co_return next(permissions);
    }
    QCoro::Task<std::vector<BtDevice>> pairedDevices() override {
        calls << QStringLiteral("devices");
        co_return devices;
    }
    QCoro::Task<bool> connect(QString address) override {
        calls << QStringLiteral("connect ") + address;
        open = next(connects);
        co_return open;
    }
    QCoro::Task<bool> isConnected() override {
        calls << QStringLiteral("isConnected");
        co_return open;
    }
    QCoro::Task<bool> disconnect() override {
        calls << QStringLiteral("disconnect");
        open = false;
        co_return true;
    }
    QCoro::Task<PrinterStatus> status() override {
        calls << QStringLiteral("status");
        if (statuses.empty()) {
            co_return PrinterStatus::unknown();
        }
        const PrinterStatus answer = statuses.front();
        statuses.pop_front();
        co_return answer;
    }
    QCoro::Task<bool> write(QByteArray bytes) override {
        calls << QStringLiteral("write");
        const bool accepted = next(writes);
        if (accepted) {
            written.push_back(bytes);
        }
        if (afterWrite) {
            afterWrite(static_cast<int>(calls.count(QStringLiteral("write"))));
        }
        co_return accepted;
    }
};

}  // namespace tambelio::testing
