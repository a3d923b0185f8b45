#pragma once

#include <QLineEdit>

#include "core/money.h"

class QLabel;

namespace tambelio {

// A narrow field for a price in whole francs: digits only, right-aligned, followed by the
// suffix " F" inside the field.
class PriceField : public QLineEdit {
    Q_OBJECT
public:
    // Nine digits at the most: enough to type any price above the highest one, which the
    // store then refuses with its message, and never more than a 64-bit number holds.
    static constexpr int kMaxDigits = 9;

    explicit PriceField(Money value = 0, QWidget* parent = nullptr);

    // The whole number typed, 0 when the field is empty.
    Money value() const;
    // Nothing typed: not the same as a price of 0 typed on purpose.
    bool isBlank() const { return text().trimmed().isEmpty(); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void placeSuffix();
    void paintSuffix();

    QLabel* m_suffix;
};

}  // namespace tambelio
