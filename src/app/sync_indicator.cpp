/*
 * Shows the state of the synchronisation port as one coloured cloud glyph. The constructor
 * prepares the pulse, subscribes to the port and calls showState once for the initial state; each
 * later update reads the port again and sets icon, colour and tooltip anew. The pulse changes only
 * the opacity, on top of the colour in m_color.
 */
#include "app/sync_indicator.h"

#include "core/error_hooks.h"
#include "core/sync_port.h"
#include "ui/animation.h"
#include "ui/icons.h"
#include "ui/tambelio_theme.h"
#include "ui/text_style.h"

namespace tambelio {

namespace {

// One fade out and one fade in, each this long.
constexpr int kFadeMs = 600;
constexpr qreal kFaintest = 0.3;

}  // namespace

SyncIndicator::SyncIndicator(SyncPort& sync, QWidget* parent) : QLabel(parent), m_sync(sync) {
    setObjectName(QStringLiteral("sync-indicator"));
    setFont(iconFont(22));
    setAlignment(Qt::AlignCenter);
    // Each loop holds both fades and ends at the opacity it began with, so the endless repeat has
    // no jump.
    m_pulse.setStartValue(1.0);
    m_pulse.setKeyValueAt(0.5, kFaintest);
    m_pulse.setEndValue(1.0);
    m_pulse.setEasingCurve(QEasingCurve::InOutSine);
    m_pulse.setLoopCount(-1);
    connect(&m_pulse, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { paintAlpha(value.toReal()); });
    connect(&m_sync, &SyncPort::updated, this, guarded([this] { showState(); }));
    showState();
}

// Stops the pulse first, or it would go on fading the icon of the next state.
void SyncIndicator::showState() {
    const SyncState state = m_sync.state();
    m_pulse.stop();
    // A token this computer cannot open switches the synchronisation off: the owner must hear
    // of it here, not only on the synchronisation page.
    const bool unreadable =
        state == SyncState::off &&
        m_sync.storedConfig().status == StoredSyncConfig::Status::tokenUnreadable;
    setVisible(state != SyncState::off || unreadable);
    char16_t icon = icons::kCloudDone;
    m_color = QColor::fromRgb(colors::kSyncDone);
    if (unreadable) {
        icon = icons::kCloudOff;
        m_color = QColor::fromRgb(colors::kSyncError);
    } else if (state == SyncState::syncing) {
        icon = icons::kCloudSync;
        m_color = QColor::fromRgb(colors::kAmber);
    } else if (state == SyncState::error) {
        icon = icons::kCloudOff;
        m_color = QColor::fromRgb(colors::kSyncError);
    }
    setText(glyph(icon));
    setToolTip(unreadable ? unreadableTokenNotice()
                          : m_sync.lastError().value_or(QStringLiteral("Synchronisé")));
    setAccessibleName(toolTip());
    // Undoes whatever opacity the stopped pulse had reached.
    paintAlpha(1.0);
    const int fade = anim::duration(kFadeMs);
    if (state == SyncState::syncing && fade > 0) {
        // One loop is a fade out plus a fade in: a 600 ms fade gives 1200 ms.
        m_pulse.setDuration(2 * fade);
        m_pulse.start();
    }
}

void SyncIndicator::paintAlpha(qreal alpha) {
    QColor color = m_color;
    color.setAlphaF(static_cast<float>(alpha));
    setTextColor(this, color);
}

}  // namespace tambelio
