/*
 * Lays out a period and two figures in two equal columns and paints a rounded gradient beneath
 * them. The constructor builds the widgets once; setFigures then passes new values to those same
 * widgets, so the layout stays as it was built. The widgets hold the displayed state themselves:
 * there is no separate copy of the period, and period() reads it back from its label.
 */
#include "app/history_summary.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "ui/animated_count.h"
#include "ui/tambelio_theme.h"

namespace tambelio {

namespace {
constexpr qreal kRadius = 18;

// The font and palette are copied, changed and set back, because changing the copy alone would not
// reach the label. fromRgba keeps the alpha of the soft colour, which fromRgb would drop.
QLabel* smallLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(12);
    font.setWeight(QFont::Medium);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(colors::kOnDarkSoft));
    label->setPalette(palette);
    return label;
}

// Same copy-and-set-back steps as smallLabel, but fromRgb makes the colour fully opaque.
AnimatedCount* figure(int pixelSize, QRgb color, QWidget* parent) {
    auto* count = new AnimatedCount(parent);
    QFont font = count->font();
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::ExtraBold);
    count->setFont(font);
    QPalette palette = count->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgb(color));
    count->setPalette(palette);
    count->setScaleToFit(true);
    return count;
}
}  // namespace

HistorySummary::HistorySummary(QWidget* parent)
    : QWidget(parent),
      m_period(smallLabel(QString(), this)),
      m_count(figure(22, 0xFFFFFFFF, this)),
      m_total(figure(22, colors::kAmber, this)) {
    setObjectName(QStringLiteral("history-summary"));
    m_period->setObjectName(QStringLiteral("history-period"));
    m_count->setObjectName(QStringLiteral("history-count"));
    m_count->setGrouped(false);
    m_count->setSuffix(QStringLiteral(" entrée"), QStringLiteral(" entrées"));
    m_total->setObjectName(QStringLiteral("history-total"));
    m_total->setSuffix(QStringLiteral(" FCFA"));
    m_total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    auto* left = new QVBoxLayout;
    left->setSpacing(4);
    left->addWidget(m_period);
    left->addWidget(m_count);
    auto* right = new QVBoxLayout;
    right->setSpacing(4);
    auto* totalLabel = smallLabel(QStringLiteral("Total"), this);
    totalLabel->setAlignment(Qt::AlignRight);
    right->addWidget(totalLabel);
    right->addWidget(m_total);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(18, 14, 18, 14);
    layout->setSpacing(12);
    // Equal stretch splits the width left after margins and spacing: a banner 400 wide has 400 -
    // 18 - 18 - 12 = 352, so 176 for each side.
    layout->addLayout(left, 1);
    layout->addLayout(right, 1);
}

void HistorySummary::setFigures(const QString& period, qint64 count, Money total) {
    m_period->setText(period);
    m_count->setValue(count);
    m_total->setValue(total);
}

QString HistorySummary::period() const {
    return m_period->text();
}

// Qt paints a parent before its children, so the gradient lands under the labels. The corners
// outside the path stay unpainted.
void HistorySummary::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    painter.fillPath(path, brandGradient(QRectF(rect())));
}

}  // namespace tambelio
