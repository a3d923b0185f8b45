/*
 * Paints revenue bars over a labelled grid, with a tooltip for the bar pointed at. Setting the
 * points picks the scale; the geometry is then derived on demand from the widget's size, that
 * scale and the points, so painting and hit testing agree without cached rectangles. Mouse events
 * only change the pointed index, and a change schedules a repaint. The first show starts the
 * growth animation, which scales the bars at paint time, while barRect() keeps giving their full
 * height.
 */
#include "ui/revenue_bar_chart.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <array>
#include <cmath>

#include "core/text_format.h"
#include "ui/animation.h"
#include "ui/tambelio_theme.h"

namespace tambelio {

namespace {

// Must stay in ascending order: scaleFor() takes the first step that fits.
constexpr std::array<Money, 13> kSteps{100,    250,    500,     1'000,   2'500,   5'000,    10'000,
                                       25'000, 50'000, 100'000, 250'000, 500'000, 1'000'000};
constexpr int kAxisFontPx = 10;
constexpr int kTooltipFontPx = 12;
constexpr qreal kRadius = 5;
constexpr qreal kTopPad = 10;
constexpr qreal kBottomPad = 22;
constexpr qreal kAxisGap = 8;
constexpr QRgb kTooltipBackground = colors::kBrandDark;
constexpr QRgb kHighlightBottom = 0xFFE59A00;

QFont axisFont(bool bold) {
    QFont font;
    font.setPixelSize(kAxisFontPx);
    font.setWeight(bold ? QFont::Bold : QFont::Medium);
    return font;
}

QFont tooltipFont() {
    QFont font;
    font.setPixelSize(kTooltipFontPx);
    font.setWeight(QFont::Bold);
    return font;
}

// A bar with its top corners rounded; the radius shrinks for bars lower than it.
QPainterPath barPath(const QRectF& bar) {
    // The limits keep the two corners from crossing and from reaching below the base. A bar 14
    // wide and tall enough gets 5, one 7 wide gets 3.5, and one only 2 high gets 2.
    const qreal r = std::min({kRadius, bar.height(), bar.width() / 2});
    QPainterPath path;
    path.moveTo(bar.bottomLeft());
    path.lineTo(bar.left(), bar.top() + r);
    path.quadTo(bar.topLeft(), QPointF(bar.left() + r, bar.top()));
    path.lineTo(bar.right() - r, bar.top());
    path.quadTo(bar.topRight(), QPointF(bar.right(), bar.top() + r));
    path.lineTo(bar.bottomRight());
    path.closeSubpath();
    return path;
}

}  // namespace

RevenueBarChart::RevenueBarChart(std::vector<RevenuePoint> points, Label label, Highlight highlight,
                                 QWidget* parent)
    : QWidget(parent), m_label(std::move(label)), m_highlight(std::move(highlight)) {
    setObjectName(QStringLiteral("revenue-chart"));
    // Without tracking, move events come only while a button is held, and hovering would show no
    // tooltip.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(220);
    m_grow.setStartValue(0.0);
    m_grow.setEndValue(1.0);
    m_grow.setDuration(kGrowMs);
    m_grow.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_grow, &QVariantAnimation::valueChanged, this, [this] { update(); });
    setPoints(std::move(points));
}

// Picks the smallest step that is at least a quarter of the maximum, then the first multiple of it
// strictly above the maximum, so the tallest bar never touches the top. For 1,800 the step is 500
// and the top 2,000; for exactly 2,000 the step is still 500 but the top is 2,500. Beyond
// 4,000,000 the step stays at 1,000,000 and the number of grid lines grows instead.
RevenueBarChart::Scale RevenueBarChart::scaleFor(Money max) {
    // Without revenue the scale keeps its default values. Both must be above zero: the bars divide
    // by the top, and the grid loops advance by the step.
    if (max <= 0) {
        return {};
    }
    Money step = kSteps.back();
    for (Money candidate : kSteps) {
        // max / step at most 4, in exact arithmetic.
        if (max <= 4 * candidate) {
            step = candidate;
            break;
        }
    }
    return {step, (max / step + 1) * step};
}

// 1,200,000 reads 1.2M, 25,000 reads 25k and 750 stays 750.
QString RevenueBarChart::shortLabel(Money value) {
    if (value >= 1'000'000) {
        return QString::number(static_cast<double>(value) / 1e6, 'f', 1) + u'M';
    }
    if (value >= 1'000) {
        return QString::number(std::llround(static_cast<double>(value) / 1e3)) + u'k';
    }
    return QString::number(value);
}

int RevenueBarChart::barWidth(std::size_t pointCount) {
    return pointCount < 21 ? 14 : 7;
}

void RevenueBarChart::setPoints(std::vector<RevenuePoint> points) {
    m_points = std::move(points);
    Money max = 0;
    for (const RevenuePoint& p : m_points) {
        max = std::max(max, p.total);
    }
    m_scale = scaleFor(max);
    // A pointed index still in range is kept and now shows the new point at that place. One past
    // the end has to go, because at() would throw when the tooltip is next painted.
    if (m_pointed && *m_pointed >= static_cast<int>(m_points.size())) {
        m_pointed.reset();
    }
    update();
}

QString RevenueBarChart::label(int index) const {
    return m_label ? m_label(m_points.at(static_cast<std::size_t>(index))) : QString();
}

bool RevenueBarChart::highlighted(int index) const {
    return m_highlight && m_highlight(m_points.at(static_cast<std::size_t>(index)));
}

// 0 until the first show, the animated value while it runs, and 1 from then on. Points set later
// therefore appear at full height, without growing again.
qreal RevenueBarChart::growth() const {
    if (!m_grown) {
        return 0;
    }
    return m_grow.state() == QAbstractAnimation::Running ? m_grow.currentValue().toReal() : 1.0;
}

// Measures the labels the grid will draw, in the same font, so the plot's left edge shifts with
// the scale.
qreal RevenueBarChart::axisWidth() const {
    const QFontMetricsF metrics(axisFont(false));
    qreal widest = 0;
    for (Money v = 0; v <= m_scale.top; v += m_scale.step) {
        widest = std::max(widest, metrics.horizontalAdvance(shortLabel(v)));
    }
    return std::ceil(widest) + kAxisGap;
}

QRectF RevenueBarChart::plotRect() const {
    const qreal left = axisWidth();
    // At least 1 px each way, so the slot width that barAt() divides by stays above zero in a tiny
    // widget.
    return {left, kTopPad, std::max<qreal>(width() - left - 4, 1),
            std::max<qreal>(height() - kTopPad - kBottomPad, 1)};
}

// The plot is cut into equal slots with a bar centred in each. In a plot 350 wide and 188 high
// with 7 points and a top of 2,000, a total of 1,500 at index 2 stands 141 high, centred 125 px
// from the plot's left edge.
QRectF RevenueBarChart::barRect(int index) const {
    const QRectF plot = plotRect();
    const qreal slot = plot.width() / static_cast<qreal>(std::max<std::size_t>(m_points.size(), 1));
    const qreal w = barWidth(m_points.size());
    const qreal h = plot.height() *
                    static_cast<qreal>(m_points.at(static_cast<std::size_t>(index)).total) /
                    static_cast<qreal>(m_scale.top);
    const qreal centre = plot.left() + slot * (index + 0.5);
    return {centre - w / 2, plot.bottom() - h, w, h};
}

// The whole column counts, not just the painted bar, so a low or empty bar and the label under it
// can be pointed at too. The axis on the left gives nothing.
std::optional<int> RevenueBarChart::barAt(QPointF position) const {
    const QRectF plot = plotRect();
    if (m_points.empty() || position.x() < plot.left() || position.x() >= plot.right() ||
        position.y() < 0 || position.y() > height()) {
        return std::nullopt;
    }
    const qreal slot = plot.width() / static_cast<qreal>(m_points.size());
    const int index = static_cast<int>((position.x() - plot.left()) / slot);
    // Rounding in the division could give an index one past the last at the right edge.
    return std::clamp(index, 0, static_cast<int>(m_points.size()) - 1);
}

QStringList RevenueBarChart::tooltipLines(int index) const {
    const RevenuePoint& p = m_points.at(static_cast<std::size_t>(index));
    return {label(index), formatMoney(p.total, QStringLiteral("F")), formatEntryCount(p.count)};
}

QRectF RevenueBarChart::tooltipRect(int index) const {
    const QFontMetricsF metrics(tooltipFont());
    qreal widest = 0;
    const QStringList lines = tooltipLines(index);
    for (const QString& line : lines) {
        widest = std::max(widest, metrics.horizontalAdvance(line));
    }
    // 10 px of room on the left and right and 6 px above and below, around the three lines of
    // tooltipLines(). A fourth line there needs the factor here raised.
    const QSizeF size(std::ceil(widest) + 20, std::ceil(metrics.lineSpacing() * 3) + 12);
    // The full-height bar is used, so the tooltip does not move while the bars are still growing.
    const QRectF bar = barRect(index);
    QRectF box(QPointF(bar.center().x() - size.width() / 2, bar.top() - size.height() - 6), size);
    // Kept inside the chart: beside the tallest bars it covers their tops.
    box.moveLeft(std::clamp(box.left(), 0.0, std::max(0.0, width() - size.width())));
    // The inner max matters when the box is larger than the chart: the upper bound would fall
    // below 0, and std::clamp is undefined for bounds in the wrong order.
    box.moveTop(std::clamp(box.top(), 0.0, std::max(0.0, height() - size.height())));
    return box;
}

void RevenueBarChart::point(std::optional<int> index) {
    // Moves within one column arrive in great numbers and need no repaint.
    if (index != m_pointed) {
        m_pointed = index;
        update();
    }
}

void RevenueBarChart::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Grows once in the widget's life; hiding and showing it again leaves the bars as they are.
    if (m_grown) {
        return;
    }
    m_grown = true;
    m_grow.setDuration(std::max(anim::duration(kGrowMs), 1));
    // The animation is not started here, and growth() gives 1 because m_grown is already set.
    if (anim::instant()) {
        update();
        return;
    }
    m_grow.start();
}

void RevenueBarChart::mouseMoveEvent(QMouseEvent* event) {
    // Hovering points; a drag keeps what the press chose.
    if (event->buttons() == Qt::NoButton) {
        point(barAt(event->position()));
    }
    QWidget::mouseMoveEvent(event);
}

void RevenueBarChart::mousePressEvent(QMouseEvent* event) {
    // A finger does not hover, so the press itself chooses the bar; a press on the axis clears the
    // choice.
    point(barAt(event->position()));
    // The base class ignores the event, so it goes on to the parent.
    QWidget::mousePressEvent(event);
}

void RevenueBarChart::leaveEvent(QEvent* event) {
    point(std::nullopt);
    QWidget::leaveEvent(event);
}

void RevenueBarChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF plot = plotRect();
    const QColor grey = QColor::fromRgb(colors::kNeutralText);

    // Grid lines and the left axis, every step.
    painter.setFont(axisFont(false));
    const QFontMetricsF metrics(painter.font());
    for (Money v = 0; v <= m_scale.top; v += m_scale.step) {
        // The half pixel puts a 1 px line on the middle of a pixel row; on a whole coordinate,
        // antialiasing would smear it over two.
        const qreal y = std::round(plot.bottom() - plot.height() * static_cast<qreal>(v) /
                                                       static_cast<qreal>(m_scale.top)) +
                        0.5;
        painter.setPen(QPen(QColor::fromRgb(colors::kHairline), 1));
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        painter.setPen(grey);
        const QRectF text(0, y - metrics.height() / 2, plot.left() - kAxisGap, metrics.height());
        painter.drawText(text, Qt::AlignRight | Qt::AlignVCenter, shortLabel(v));
    }

    // Bars and their labels.
    const qreal grown = growth();
    const qreal slot = plot.width() / static_cast<qreal>(std::max<std::size_t>(m_points.size(), 1));
    for (int i = 0; i < static_cast<int>(m_points.size()); ++i) {
        const bool lit = highlighted(i);
        const QRectF full = barRect(i);
        // Shrinks towards the base line: at a growth of 0.5, a bar 141 high is drawn 70.5 high
        // with its foot in place.
        const QRectF bar(full.left(), plot.bottom() - full.height() * grown, full.width(),
                         full.height() * grown);
        if (bar.height() > 0) {
            // The gradient spans the full bar, so growing uncovers its colours instead of
            // stretching them.
            QLinearGradient fill(QPointF(0, full.bottom()), QPointF(0, full.top()));
            fill.setColorAt(0, QColor::fromRgb(lit ? kHighlightBottom : colors::kBrandNavy));
            fill.setColorAt(1, QColor::fromRgb(lit ? colors::kAmber : colors::kBrandLight));
            painter.setPen(Qt::NoPen);
            painter.setBrush(fill);
            painter.drawPath(barPath(bar));
        }
        painter.setFont(axisFont(lit));
        painter.setPen(lit ? QColor::fromRgb(colors::kBrandNavy) : grey);
        // Reaches 4 px into the neighbouring slots on both sides, since drawText() clips to its
        // rectangle and a label can be a little wider than its slot.
        const QRectF under(plot.left() + slot * i - 4, plot.bottom() + 4, slot + 8, kBottomPad - 4);
        painter.drawText(under, Qt::AlignHCenter | Qt::AlignTop, label(i));
    }

    // Painted last, to lie over the bars and labels.
    if (m_pointed) {
        const QRectF box = tooltipRect(*m_pointed);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgb(kTooltipBackground));
        painter.drawRoundedRect(box, 8, 8);
        painter.setPen(Qt::white);
        painter.setFont(tooltipFont());
        painter.drawText(box, Qt::AlignCenter, tooltipLines(*m_pointed).join(u'\n'));
    }
}

}  // namespace tambelio
