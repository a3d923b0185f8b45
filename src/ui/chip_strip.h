#pragma once

#include <QScrollArea>

class QHBoxLayout;

namespace tambelio {

// A row of chips that is dragged sideways when it is wider than the column, instead of
// squeezing them.
class ChipStrip : public QScrollArea {
    Q_OBJECT
public:
    // `key` names the row of chips inside.
    explicit ChipStrip(const QString& key, QWidget* parent = nullptr);

    // Adds `chip` after the chips already there.
    void append(QWidget* chip);

private:
    QHBoxLayout* m_row;
};

}  // namespace tambelio
