/*
 * Shows an icon in a circle above a title and an optional message, and makes the circle grow in
 * once. m_pop passes its values to Circle::setScale, which repaints the circle at that scale. The
 * animation waits for the first show event, so it is not spent while the view is still hidden.
 */
#include "ui/empty_state.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "ui/animation.h"
#include "ui/icons.h"
#include "ui/tambelio_theme.h"
#include "ui/text_style.h"

namespace tambelio {

namespace {
constexpr int kCircle = 88;

QLabel* centredLabel(const QString& text, int pixelSize, QFont::Weight weight, QRgb color) {
    auto* label = new QLabel(text);
    // Markup characters in the text appear as typed.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setWordWrap(true);
    // The column decides the width; the text wraps to it and never widens it.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setTextStyle(label, pixelSize, weight, QColor::fromRgb(color));
    return label;
}
}  // namespace

// Paints its own scale, so the pop costs no graphics effect.
class EmptyState::Circle : public QWidget {
public:
    explicit Circle(char16_t icon) : m_icon(icon) { setFixedSize(kCircle, kCircle); }

    qreal scale() const { return m_scale; }
    void setScale(qreal scale) {
        m_scale = scale;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Moving the origin to the centre and back makes the circle scale about its middle: at 0.5
        // the corner (0, 0) of the 88 px widget lands on (22, 22).
        painter.translate(width() / 2.0, height() / 2.0);
        painter.scale(m_scale, m_scale);
        painter.translate(-width() / 2.0, -height() / 2.0);
        QColor pale = QColor::fromRgb(colors::kBrandNavy);
        pale.setAlphaF(0.08f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(pale);
        // Inset, so that the overshoot stays inside the widget.
        painter.drawEllipse(QRectF(rect()).adjusted(6, 6, -6, -6));
        painter.setFont(iconFont(38));
        painter.setPen(QColor::fromRgb(colors::kBrandNavy));
        painter.drawText(rect(), Qt::AlignCenter, glyph(m_icon));
    }

private:
    char16_t m_icon;
    // At 0 nothing is visible until the pop begins.
    qreal m_scale = anim::instant() ? 1.0 : 0.0;
};

EmptyState::EmptyState(char16_t icon, const QString& title, std::optional<QString> message,
                       QWidget* parent)
    : QWidget(parent),
      m_circle(new Circle(icon)),
      m_title(centredLabel(title, 16, QFont::Bold, colors::kInk)) {
    m_title->setObjectName(QStringLiteral("empty-title"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(0);
    // Equal stretches here and at the end keep the block vertically centred.
    column->addStretch(1);
    column->addWidget(m_circle, 0, Qt::AlignHCenter);
    column->addSpacing(14);
    column->addWidget(m_title);
    // Only nullopt leaves the label out; an empty string still adds one, with its spacing.
    if (message) {
        m_message = centredLabel(*message, 13, QFont::Normal, colors::kNeutralText);
        m_message->setObjectName(QStringLiteral("empty-message"));
        column->addSpacing(6);
        column->addWidget(m_message);
    }
    column->addStretch(1);

    m_pop.setStartValue(0.0);
    m_pop.setEndValue(1.0);
    // OutBack overshoots to about 1.1 before settling, so the circle's 38 px radius peaks near 42,
    // within the widget's half width of 44.
    m_pop.setEasingCurve(QEasingCurve::OutBack);
    connect(&m_pop, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { m_circle->setScale(value.toReal()); });
}

QString EmptyState::title() const {
    return m_title->text();
}

qreal EmptyState::iconScale() const {
    return m_circle->scale();
}

// A missing message and an empty one both read as an empty string.
QString EmptyState::message() const {
    return m_message != nullptr ? m_message->text() : QString();
}

void EmptyState::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Show events come again each time the view is hidden and reshown; later ones leave the circle
    // as it is.
    if (m_popped) {
        return;
    }
    m_popped = true;
    const int duration = anim::duration(400);
    // The scale is set here too, because the circle may have been built at 0 before animations
    // were made instant.
    if (duration == 0) {
        m_circle->setScale(1.0);
        return;
    }
    m_pop.setDuration(duration);
    m_pop.start();
}

}  // namespace tambelio
