/*
 * Lays chips in a row inside a fixed-height scroll area with both scroll bars hidden and a
 * KineticDrag attached.
 */
#include "ui/chip_strip.h"

#include <QHBoxLayout>

#include "ui/kinetic_drag.h"

namespace tambelio {

namespace {
constexpr int kHeight = 40;
}  // namespace

ChipStrip::ChipStrip(const QString& key, QWidget* parent) : QScrollArea(parent) {
    auto* chips = new QWidget;
    chips->setObjectName(key);
    m_row = new QHBoxLayout(chips);
    m_row->setContentsMargins(16, 0, 16, 0);
    m_row->setSpacing(8);
    m_row->addStretch();
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidget(chips);
    setFixedHeight(kHeight);
    new KineticDrag(this);
}

void ChipStrip::append(QWidget* chip) {
    // The stretch must stay last to keep the chips packed left: with two chips count() is 3, so
    // the new one goes in at 2.
    m_row->insertWidget(m_row->count() - 1, chip);
}

}  // namespace tambelio
