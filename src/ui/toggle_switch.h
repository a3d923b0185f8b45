#pragma once

#include <QAbstractButton>
#include <QVariantAnimation>

namespace tambelio {

// An on/off switch: a rounded track with a white knob, navy when on, grey when off. A click,
// Space or Enter flips it; the knob slides over 150 ms. The keyboard's focus ring is the
// kit's.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // Where the knob is drawn: 0 at the left (off) to 1 at the right (on).
    qreal knobPosition() const { return m_position; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void checkStateSet() override;
    void nextCheckState() override;
    bool hitButton(const QPoint& pos) const override;

private:
    void slideTo(bool on);

    QVariantAnimation m_slide;
    qreal m_position = 0.0;
};

}  // namespace tambelio
