#pragma once

#include <QCoroTask>
#include <QObject>
#include <QVariant>
#include <memory>

namespace tambelio {

// Carries one result from a page, sheet or dialog to the flow that waits for it. Shared
// between the two, so that it outlives the widget: a widget destroyed without an answer
// delivers an empty result, and the waiting flow always resumes.
class ResultChannel : public QObject {
    Q_OBJECT
public:
    bool isDone() const { return m_done; }
    const QVariant& result() const { return m_result; }

    // Only the first result counts.
    void deliver(const QVariant& result) {
        if (m_done) {
            return;
        }
        m_done = true;
        m_result = result;
        emit delivered(result);
    }

signals:
    void delivered(const QVariant& result);

private:
    bool m_done = false;
    QVariant m_result;
};

// The result once delivered.
QCoro::Task<QVariant> waitForResult(std::shared_ptr<ResultChannel> channel);

}  // namespace tambelio
