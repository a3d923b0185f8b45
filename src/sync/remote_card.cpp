/*
 * Draws the summary card of one parking and its small bar strip. RemoteCard builds its rows once,
 * in the constructor, from the RemoteParking and the `now` it is given; nothing here refreshes
 * them, so new figures or a later time need a new card. RemoteStrip keeps its own copy of the
 * daily points and works out each bar from the current width at every paint, so resizing needs no
 * extra state.
 */
#include "sync/remote_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

#include "core/text_format.h"
#include "sync/remote_figures.h"
#include "ui/elided_label.h"
#include "ui/icons.h"
#include "ui/tambelio_theme.h"
#include "ui/text_style.h"

namespace tambelio {

namespace {

// Used for both the dot and the time text of a stale card; the notice about unreadable files has
// its own warning colour.
constexpr QRgb kStale = 0xFFB45309;
constexpr qreal kBarGap = 2;
constexpr qreal kMaxBarWidth = 14;

// The card's face: white, rounded, with a hairline border.
class CardFace : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor::fromRgb(colors::kHairline), 1));
        painter.setBrush(Qt::white);
        // The border is one unit wide and centred on the outline, so the rectangle is pulled in by
        // half a unit on each side; otherwise the outer half of the line would be clipped by the
        // widget's edge.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    }
};

// The small round dot before the synchronisation time.
class Dot : public QWidget {
public:
    explicit Dot(QColor color, QWidget* parent = nullptr) : QWidget(parent), m_color(color) {
        setFixedSize(8, 8);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_color);
        painter.drawEllipse(QRectF(rect()));
    }

private:
    QColor m_color;
};

// Builds one label-over-value pair. The `key` names the outer box and so tells the figures apart;
// the two labels inside carry the same object names in every figure and must be looked up through
// their box.
QWidget* figure(const QString& label, const QString& value, const QString& key, QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setObjectName(key);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* name = new ElidedLabel(label, box);
    name->setObjectName(QStringLiteral("remote-figure-label"));
    setTextStyle(name, 11, QFont::Medium, QColor::fromRgb(colors::kNeutralText));
    auto* number = new ElidedLabel(value, box);
    number->setObjectName(QStringLiteral("remote-figure-value"));
    setTextStyle(number, 15, QFont::ExtraBold, QColor::fromRgb(colors::kInk));
    column->addWidget(name);
    column->addWidget(number);
    return box;
}

}  // namespace

// m_top is computed from m_daily, not from `daily`, which has been moved from by then. This relies
// on m_daily being declared before m_top in the class, since members are initialised in
// declaration order.
RemoteStrip::RemoteStrip(std::vector<RevenuePoint> daily, LocalDateTime now, QWidget* parent)
    : QWidget(parent), m_daily(std::move(daily)), m_now(now), m_top(topOf(m_daily)) {
    setObjectName(QStringLiteral("remote-strip"));
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// With a top of 1000, a total of 500 gives 0.5 × 31 + 3 = 18.5, and 1000 gives 34, the full
// kHeight. A negative total counts as 0 and gives 3, a total above the top is capped at 34, and a
// top below 1 counts as 1, so there is no division by zero.
qreal RemoteStrip::barHeight(Money total, Money top) {
    const qreal share = static_cast<qreal>(std::max<Money>(total, 0)) / std::max<Money>(top, 1);
    return std::min<qreal>(share, 1) * 31 + 3;
}

Money RemoteStrip::topOf(const std::vector<RevenuePoint>& points) {
    Money top = 1;
    for (const RevenuePoint& point : points) {
        top = std::max(top, point.total);
    }
    return top;
}

// The width is split into equal slots with each bar centred in its own. At a width of 310 with 31
// days a slot is 10, the bar is 8 wide, and bar 0 starts at x = 1. In a strip 40 wide the slot is
// about 1.3, less than the gap, and the clamp keeps the bar 1 wide. An index out of range gives an
// empty rectangle, which also covers a strip with no bars before the division.
QRectF RemoteStrip::barRect(int index) const {
    if (index < 0 || index >= barCount()) {
        return {};
    }
    const qreal slot = static_cast<qreal>(width()) / barCount();
    const qreal barWidth = std::clamp(slot - kBarGap, 1.0, kMaxBarWidth);
    const qreal h = barHeight(m_daily[static_cast<std::size_t>(index)].total, m_top);
    return {slot * index + (slot - barWidth) / 2, kHeight - h, barWidth, h};
}

// The index must lie between 0 and barCount() - 1, as it does in paintEvent. Only the calendar
// date is compared, so the time of day in m_now plays no part.
bool RemoteStrip::isToday(int index) const {
    const LocalDateTime& day = m_daily[static_cast<std::size_t>(index)].date;
    return day.year() == m_now.year() && day.month() == m_now.month() && day.day() == m_now.day();
}

QColor RemoteStrip::barColor(int index) const {
    if (isToday(index)) {
        return QColor::fromRgb(colors::kAmber);
    }
    QColor navy = QColor::fromRgb(colors::kBrandNavy);
    navy.setAlphaF(0.55);
    return navy;
}

void RemoteStrip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < barCount(); ++i) {
        painter.setBrush(barColor(i));
        const QRectF bar = barRect(i);
        // The corner radius may not exceed half the bar: a bar 1 wide gets 0.5, while bars of 4 or
        // more get the full 2.
        const qreal radius = std::min<qreal>(2, bar.width() / 2);
        painter.drawRoundedRect(bar, radius, radius);
    }
}

// The free function isStale is called with its namespace because the member isStale() of the same
// name would hide it here. The parking is only read during construction; what the accessors need
// later is copied into members.
RemoteCard::RemoteCard(const RemoteParking& parking, const LocalDateTime& now,
                       std::function<void()> onTap, QWidget* parent)
    : PressableScale(new CardFace, std::move(onTap), parent),
      m_name(parking.name),
      m_stale(tambelio::isStale(parking.lastSync, now)) {
    setProperty("focusRadius", 16);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(parking.name);
    QWidget* face = child();

    auto* name = new ElidedLabel(parking.name, face);
    name->setObjectName(QStringLiteral("remote-card-name"));
    setTextStyle(name, 16, QFont::ExtraBold, QColor::fromRgb(colors::kInk));
    const QColor syncColor =
        m_stale ? QColor::fromRgb(kStale) : QColor::fromRgb(colors::kNeutralText);
    m_dotColor = m_stale ? QColor::fromRgb(kStale) : QColor::fromRgb(colors::kSuccess);
    auto* dot = new Dot(m_dotColor, face);
    dot->setObjectName(QStringLiteral("remote-card-dot"));
    auto* when = new QLabel(ago(parking.lastSync, now), face);
    when->setObjectName(QStringLiteral("remote-card-ago"));
    setTextStyle(when, 12, QFont::Medium, syncColor);
    auto* titleLine = new QHBoxLayout;
    titleLine->setSpacing(6);
    // The name takes the spare width and is the part that gets elided, so the dot and the time
    // stay whole on a narrow card.
    titleLine->addWidget(name, 1);
    titleLine->addWidget(dot, 0, Qt::AlignVCenter);
    titleLine->addWidget(when);

    // Under the name, where it cannot be missed: the figures below leave those files out.
    const QString incomplete = incompleteNotice(parking.unreadableFiles);
    // Stays null when no file was left out; the column below then skips the row, so it adds no
    // empty spacing.
    QHBoxLayout* incompleteLine = nullptr;
    if (!incomplete.isEmpty()) {
        // The same words go to the accessible description, so a screen reader can announce the
        // warning with the card itself.
        setAccessibleDescription(incomplete);
        const QColor warning = QColor::fromRgb(colors::kWarning);
        auto* icon = new QLabel(glyph(icons::kWarning), face);
        icon->setObjectName(QStringLiteral("remote-card-incomplete-icon"));
        icon->setFont(iconFont(16));
        setTextColor(icon, warning);
        auto* text = new ElidedLabel(incomplete, face);
        text->setObjectName(QStringLiteral("remote-card-incomplete"));
        setTextStyle(text, 13, QFont::DemiBold, warning);
        incompleteLine = new QHBoxLayout;
        incompleteLine->setSpacing(6);
        incompleteLine->addWidget(icon, 0, Qt::AlignVCenter);
        incompleteLine->addWidget(text, 1);
    }

    auto* figures = new QHBoxLayout;
    figures->setSpacing(10);
    const ParkingStats& stats = parking.stats;
    const QString currency = QStringLiteral("F");
    // The four figures have the same stretch factor, so that none is favoured when the row grows.
    figures->addWidget(figure(QStringLiteral("Présents"), QString::number(stats.inside),
                              QStringLiteral("remote-card-inside"), face),
                       1);
    figures->addWidget(figure(QStringLiteral("Entrées du jour"), QString::number(stats.todayCount),
                              QStringLiteral("remote-card-entries"), face),
                       1);
    figures->addWidget(
        figure(QStringLiteral("Recette du jour"), formatMoney(stats.todayTotal, currency),
               QStringLiteral("remote-card-today"), face),
        1);
    figures->addWidget(figure(QStringLiteral("Ce mois"), formatMoney(stats.monthTotal, currency),
                              QStringLiteral("remote-card-month"), face),
                       1);

    m_strip = new RemoteStrip(parking.daily, now, face);

    auto* column = new QVBoxLayout(face);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(12);
    column->addLayout(titleLine);
    if (incompleteLine) {
        column->addLayout(incompleteLine);
    }
    column->addLayout(figures);
    column->addWidget(m_strip);
}

}  // namespace tambelio
