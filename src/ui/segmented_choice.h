#pragma once

#include <QStringList>
#include <QWidget>
#include <optional>
#include <vector>

class QPushButton;

namespace tambelio {

// A row of joined segments, one of which (or none) is chosen. It only reports clicks: the
// owner decides what is chosen, so a second click on the chosen segment can empty the choice.
class SegmentedChoice : public QWidget {
    Q_OBJECT
public:
    // `keys` are the segments' object names, in the order of `labels`.
    SegmentedChoice(const QStringList& labels, const QStringList& keys, QWidget* parent = nullptr);

    void setChosen(std::optional<int> index);
    std::optional<int> chosen() const { return m_chosen; }
    QPushButton* segment(int index) const { return m_segments.at(static_cast<std::size_t>(index)); }

signals:
    void segmentClicked(int index);

private:
    std::vector<QPushButton*> m_segments;
    std::optional<int> m_chosen;
};

}  // namespace tambelio
