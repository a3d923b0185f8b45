#pragma once

#include <QLabel>
#include <QVariantAnimation>

namespace tambelio {

// A number that counts from the value it showed before to the new one (900 ms, ease-out
// cubic). The font and colour are the label's own.
class AnimatedCount : public QLabel {
    Q_OBJECT
public:
    explicit AnimatedCount(QWidget* parent = nullptr);

    // The value counted to (the shown number reaches it when the count ends).
    qint64 value() const { return m_target; }
    void setValue(qint64 value);
    // The number shown at this frame.
    qint64 shownValue() const { return m_shown; }

    // What follows the number: `plural` from 2 on, `singular` for 0 and 1, as French counts.
    QString suffix() const { return m_shown >= 2 ? m_plural : m_suffix; }
    void setSuffix(const QString& suffix) { setSuffix(suffix, suffix); }
    void setSuffix(const QString& singular, const QString& plural);
    bool grouped() const { return m_grouped; }
    void setGrouped(bool grouped);

    // Shrinks the text to the width it is given instead of asking for more.
    void setScaleToFit(bool fit);

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void start();
    void display(qint64 value);

    QVariantAnimation m_animation;
    qint64 m_from = 0;
    qint64 m_target = 0;
    qint64 m_shown = 0;
    QString m_suffix;
    QString m_plural;
    bool m_grouped = true;
    bool m_fit = false;
    bool m_pending = false;
};

}  // namespace tambelio
