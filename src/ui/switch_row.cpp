/*
 * Lays out a title, an optional note and a switch, and makes the whole row act as the switch. The
 * switch holds the only checked state; isChecked() and setChecked() pass straight through to it. A
 * left press and release on the row becomes a click on the switch, whose clicked signal is sent on
 * as toggled().
 */
#include "ui/switch_row.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "ui/focus_ring.h"
#include "ui/tambelio_theme.h"
#include "ui/text_style.h"
#include "ui/toggle_switch.h"

namespace tambelio {

SwitchRow::SwitchRow(const QString& title, const QString& subtitle, QWidget* parent)
    : QWidget(parent), m_switch(new ToggleSwitch(this)) {
    setCursor(Qt::PointingHandCursor);
    setProperty("focusRadius", 12);
    m_switch->setAccessibleName(title);
    // The switch keeps the focus, but the ring is drawn for the row, with the radius set above.
    setFocusRingHost(m_switch, this);

    auto* heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("switch-row-title"));
    heading->setWordWrap(true);
    setTextStyle(heading, 15, QFont::DemiBold, QColor::fromRgb(colors::kInk));
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    texts->addWidget(heading);
    if (!subtitle.isEmpty()) {
        auto* note = new QLabel(subtitle, this);
        note->setObjectName(QStringLiteral("switch-row-subtitle"));
        note->setWordWrap(true);
        setTextStyle(note, 13, QFont::Normal, QColor::fromRgb(colors::kNeutralText));
        texts->addWidget(note);
    }

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 10, 10);
    row->setSpacing(12);
    row->addLayout(texts, 1);
    row->addWidget(m_switch, 0, Qt::AlignVCenter);
    // Forwards clicks rather than changes of state; setChecked() emits nothing of its own.
    connect(m_switch, &ToggleSwitch::clicked, this, &SwitchRow::toggled);
}

bool SwitchRow::isChecked() const {
    return m_switch->isChecked();
}

void SwitchRow::setChecked(bool checked) {
    m_switch->setChecked(checked);
}

void SwitchRow::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && isEnabled()) {
        m_down = true;
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void SwitchRow::mouseReleaseEvent(QMouseEvent* event) {
    // Only a release that follows a press taken by this row counts. Qt sends it here even when the
    // pointer has left the row, so the flag is cleared either way and a release outside cancels
    // the tap.
    if (event->button() == Qt::LeftButton && m_down) {
        m_down = false;
        if (rect().contains(event->position().toPoint())) {
            // As a click on the switch: it flips and says so.
            m_switch->click();
        }
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

}  // namespace tambelio
