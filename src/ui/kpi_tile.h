#pragma once

#include <QColor>
#include <QWidget>
#include <optional>

class QLabel;

namespace tambelio {

class AnimatedCount;
class ElidedLabel;

// A figure tile: a small icon and a label on one line, the figure below in large heavy type
// that counts to its value and shrinks to fit the tile. Money reads "1 500 F". Dark tiles sit
// on the brand gradient.
class KpiTile : public QWidget {
    Q_OBJECT
public:
    KpiTile(const QString& label, qint64 value, char16_t icon, bool money = false,
            bool dark = false, std::optional<QColor> iconColor = std::nullopt,
            QWidget* parent = nullptr);

    // Counts from the figure shown now to `value`.
    void setValue(qint64 value);
    qint64 value() const;

    bool dark() const { return m_dark; }
    AnimatedCount* count() const { return m_count; }
    ElidedLabel* label() const { return m_label; }
    QColor iconColor() const { return m_iconColor; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_dark;
    QColor m_iconColor;
    QLabel* m_icon;
    ElidedLabel* m_label;
    AnimatedCount* m_count;
};

}  // namespace tambelio
