#pragma once

#include <QLabel>
#include <QVariantAnimation>

namespace tambelio {

class SyncPort;

// The home header's synchronisation state: nothing while off, an amber cloud that pulses
// while a push runs, a crossed-out light red cloud after a failure, a light green cloud with
// a check otherwise. The tooltip is the last error, or "Synchronisé".
class SyncIndicator : public QLabel {
    Q_OBJECT
public:
    explicit SyncIndicator(SyncPort& sync, QWidget* parent = nullptr);

    bool isPulsing() const { return m_pulse.state() == QAbstractAnimation::Running; }
    QColor color() const { return m_color; }

private:
    void showState();
    void paintAlpha(qreal alpha);

    SyncPort& m_sync;
    QColor m_color;
    QVariantAnimation m_pulse;
};

}  // namespace tambelio
