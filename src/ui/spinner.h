#pragma once

#include <QVariantAnimation>
#include <QWidget>

namespace tambelio {

// A small circular progress indicator: an arc turning while the widget is shown.
class Spinner : public QWidget {
    Q_OBJECT
public:
    explicit Spinner(QColor color, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {28, 28}; }
    bool isSpinning() const { return m_turn.state() == QAbstractAnimation::Running; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QColor m_color;
    QVariantAnimation m_turn;
};

}  // namespace tambelio
