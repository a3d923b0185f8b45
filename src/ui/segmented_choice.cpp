/*
 * Lays buttons edge to edge and keeps their checked state equal to m_chosen. A click first puts
 * the buttons back to m_chosen and then emits segmentClicked, so the look changes when the owner
 * answers with setChosen.
 */
#include "ui/segmented_choice.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace tambelio {

SegmentedChoice::SegmentedChoice(const QStringList& labels, const QStringList& keys,
                                 QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (int i = 0; i < labels.size(); ++i) {
        auto* button = new QPushButton(labels.at(i), this);
        // value() gives an empty name when there are fewer keys than labels.
        button->setObjectName(keys.value(i));
        // A lone segment counts as "first", since that test comes first.
        button->setProperty("segment", i == 0                   ? "first"
                                       : i == labels.size() - 1 ? "last"
                                                                : "middle");
        button->setCheckable(true);
        button->setCursor(Qt::PointingHandCursor);
        // A click leaves the keyboard where it was (the plate field of an entry).
        button->setFocusPolicy(Qt::TabFocus);
        // The owner sets the checked state; a click only asks.
        connect(button, &QPushButton::clicked, this, [this, i] {
            // Qt has already toggled the clicked button here; this undoes it before the owner's
            // slot runs.
            setChosen(m_chosen);
            emit segmentClicked(i);
        });
        row->addWidget(button, 1);
        m_segments.push_back(button);
    }
}

// An empty index, or one outside the row, leaves every segment unchecked.
void SegmentedChoice::setChosen(std::optional<int> index) {
    m_chosen = index;
    for (std::size_t i = 0; i < m_segments.size(); ++i) {
        m_segments[i]->setChecked(index && static_cast<std::size_t>(*index) == i);
    }
}

}  // namespace tambelio
