#pragma once

#include <QCoroTask>
#include <QTest>
#include <QVariant>
#include <memory>

#include "app/app_frame.h"
#include "core/error_hooks.h"
#include "ui/page.h"
#include "ui/page_navigator.h"

namespace tambelio::testing {

// Where a flow that awaits a page, sheet or dialog stores what it got.
struct Outcome {
    bool done = false;
    QVariant value;
};

inline QCoro::Task<void> awaitInto(QCoro::Task<QVariant> task, std::shared_ptr<Outcome> outcome) {
    outcome->value = co_await std::move(task);
    outcome->done = true;
}

// A 560 × 940 window with the frame and a navigator over a root view, as the app shows pages.
struct PageWindow {
    AppFrame frame;
    PageNavigator* navigator;

    explicit PageWindow(QWidget* root = new QWidget) : navigator(new PageNavigator(root)) {
        frame.resize(560, 940);
        frame.setPage(navigator);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
    }

    std::shared_ptr<Outcome> push(Page* page) {
        auto outcome = std::make_shared<Outcome>();
        detach(awaitInto(navigator->push(page), outcome));
        return outcome;
    }
};

}  // namespace tambelio::testing
