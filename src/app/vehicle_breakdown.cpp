/*
 * Builds a card with one line per vehicle type, each with a bar for its share of the total
 * revenue. The constructor adds up the totals, stops at an empty state when there is nothing to
 * share out, and otherwise walks the split from largest to smallest. The line's index sets its
 * fade delay and the length of its bar's fill, so lower lines come in later and fill more slowly.
 * Each FillBar starts its own animation when first shown.
 */
#include "app/vehicle_breakdown.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <array>

#include "core/money.h"
#include "core/text_format.h"
#include "ui/animation.h"
#include "ui/card_frame.h"
#include "ui/empty_state.h"
#include "ui/icons.h"
#include "ui/tambelio_theme.h"
#include "ui/text_style.h"
#include "ui/vehicle_avatar.h"

namespace tambelio {

namespace {

// barColor picks from these by position; types beyond the fourth share the last colour.
constexpr std::array<QRgb, 4> kBarColors{0xFFF97316, 0xFF2563EB, 0xFF7C3AED, 0xFF059669};
constexpr int kBarHeight = 7;
constexpr int kFadeMs = 320;

}  // namespace

FillBar::FillBar(qreal fraction, QColor color, int fillMs, QWidget* parent)
    : QWidget(parent),
      m_fraction(std::clamp<qreal>(fraction, 0, 1)),
      m_color(color),
      m_fillMs(fillMs) {
    setFixedHeight(kBarHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_fill.setStartValue(0.0);
    m_fill.setEndValue(m_fraction);
    m_fill.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_fill, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

// Empty before the first show, the animated value while the fill runs, and the full fraction
// afterwards. When animations are instant the fill never starts, so the bar goes straight to its
// fraction.
qreal FillBar::shown() const {
    if (!m_started) {
        return 0;
    }
    return m_fill.state() == QAbstractAnimation::Running ? m_fill.currentValue().toReal()
                                                         : m_fraction;
}

void FillBar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The fill plays once: hiding the bar and showing it again keeps it full.
    if (m_started) {
        return;
    }
    m_started = true;
    if (!anim::instant()) {
        m_fill.setDuration(m_fillMs);
        m_fill.start();
    }
}

void FillBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF track(rect());
    const qreal r = track.height() / 2;
    painter.setBrush(QColor::fromRgb(colors::kPageBackground));
    painter.drawRoundedRect(track, r, r);
    const qreal w = track.width() * shown();
    if (w > 0) {
        painter.setBrush(m_color);
        // The fill is at least as wide as it is high, so its ends stay round. On a track 300 wide,
        // a share of 1 % would be 3 wide and is drawn 7 wide; a share of zero draws nothing.
        painter.drawRoundedRect(QRectF(0, 0, std::max(w, track.height()), track.height()), r, r);
    }
}

TypeSplit VehicleBreakdown::sorted(TypeSplit split) {
    std::stable_sort(split.begin(), split.end(),
                     [](const auto& a, const auto& b) { return a.second.total > b.second.total; });
    return split;
}

QColor VehicleBreakdown::barColor(VehicleType type) {
    const auto& order = allVehicleTypes();
    const auto found = std::find(order.begin(), order.end(), type);
    // A type that is not in the list gives the position past its end, which the min below brings
    // back to a valid colour.
    const auto position = static_cast<std::size_t>(found - order.begin());
    return QColor::fromRgb(kBarColors[std::min(position, kBarColors.size() - 1)]);
}

VehicleBreakdown::VehicleBreakdown(const TypeSplit& split, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("vehicle-breakdown"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The sum saturates instead of overflowing. Checking it for zero or less before building the
    // lines also keeps the division for the bars valid.
    Money sum = 0;
    for (const auto& entry : split) {
        sum = saturatingAdd(sum, entry.second.total);
    }
    if (sum <= 0) {
        QFrame* card = cardFrame(this);
        card->setObjectName(QStringLiteral("breakdown-empty"));
        auto* inner = new QVBoxLayout(card);
        inner->setContentsMargins(16, 20, 16, 20);
        inner->addWidget(new EmptyState(icons::kBarChart, QStringLiteral("Pas encore de recettes"),
                                        std::nullopt, card));
        column->addWidget(card);
        return;
    }

    QFrame* card = cardFrame(this);
    card->setObjectName(QStringLiteral("breakdown-card"));
    auto* lines = new QVBoxLayout(card);
    lines->setContentsMargins(14, 14, 14, 14);
    lines->setSpacing(14);
    int index = 0;
    // Runs over a sorted copy that lives until the loop ends; the caller's split keeps its order.
    for (const auto& [type, point] : sorted(split)) {
        m_types.push_back(type);
        auto* line = new QWidget(card);
        line->setObjectName(QStringLiteral("breakdown-") + code(type));
        auto* stack = new QVBoxLayout(line);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(8);
        auto* head = new QHBoxLayout;
        head->setSpacing(12);
        head->addWidget(new VehicleAvatar(type, 36, line));
        auto* name = new QLabel(label(type), line);
        name->setObjectName(QStringLiteral("breakdown-label"));
        setTextStyle(name, 14, QFont::Bold, QColor::fromRgb(colors::kInk));
        head->addWidget(name, 1);
        auto* figures = new QLabel(formatMoney(point.total, QStringLiteral("F")) +
                                       QStringLiteral(" · ") + QString::number(point.count),
                                   line);
        figures->setObjectName(QStringLiteral("breakdown-figures"));
        setTextStyle(figures, 13, QFont::DemiBold, QColor::fromRgb(colors::kInkSoft));
        head->addWidget(figures);
        stack->addLayout(head);
        // Totals of 30 000 and 10 000 give a sum of 40 000 and bars of 0.75 and 0.25. A negative
        // total is clamped to an empty bar by FillBar.
        auto* bar = new FillBar(static_cast<qreal>(point.total) / static_cast<qreal>(sum),
                                barColor(type), fillMs(index), line);
        bar->setObjectName(QStringLiteral("breakdown-bar"));
        stack->addWidget(bar);
        lines->addWidget(line);
        // The third line (index 2) waits 160 ms before it fades in, and its bar fills over 1060
        // ms.
        line->setProperty("fadeDelay", fadeDelayMs(index));
        anim::fadeSlideIn(line, QPointF(0, 0), kFadeMs, fadeDelayMs(index));
        ++index;
    }
    column->addWidget(card);
}

}  // namespace tambelio
