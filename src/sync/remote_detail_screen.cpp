/*
 * Lays out the full page of one parking from a snapshot: notice, revenue chart, vehicles inside,
 * latest entries and a closing line on the update. Everything is built in the constructor from
 * m_parking and `now`, and nothing is recomputed later. The stays are shown in the order they
 * arrive, which readRemote makes newest first. averageStay and updateLine are static and depend
 * only on their arguments, so they can be used without a screen.
 */
#include "sync/remote_detail_screen.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <chrono>

#include "core/text_format.h"
#include "sync/remote_figures.h"
#include "ui/animation.h"
#include "ui/card_frame.h"
#include "ui/column_scroll.h"
#include "ui/icons.h"
#include "ui/revenue_bar_chart.h"
#include "ui/section_label.h"
#include "ui/session_tile.h"
#include "ui/tambelio_theme.h"
#include "ui/text_style.h"
#include "ui/title_bar.h"

namespace tambelio {

namespace {

constexpr int kChartHeight = 200;

// The stays as rows of one card, with their full entry date.
QFrame* stayCard(const std::vector<const ParkingSession*>& stays, const LocalDateTime& now,
                 const QString& key) {
    QFrame* card = cardFrame();
    card->setObjectName(key);
    auto* rows = new QVBoxLayout(card);
    rows->setContentsMargins(4, 4, 4, 4);
    rows->setSpacing(0);
    int index = 0;
    for (const ParkingSession* stay : stays) {
        // The divider goes before each row but the first, so the card neither starts nor ends with
        // a line.
        if (index > 0) {
            rows->addWidget(divider(card));
        }
        // The tile's own frame is turned off below, since the surrounding card already draws one.
        auto* tile = new SessionTile(*stay, now, {}, true);
        tile->setObjectName(key + QStringLiteral("-row"));
        tile->setFramed(false);
        rows->addWidget(tile);
        // The row's position is passed along with the tile, so that the entrance can differ from
        // row to row.
        entrance(tile, index);
        ++index;
    }
    return card;
}

}  // namespace

// The parking is moved into m_parking first, and the body must read only the member: the parameter
// is left in a moved-from state.
RemoteDetailScreen::RemoteDetailScreen(RemoteParking parking, LocalDateTime now, QWidget* parent)
    : Page(parent), m_parking(std::move(parking)) {
    setObjectName(QStringLiteral("remote-detail"));
    setAttribute(Qt::WA_StyledBackground, true);
    setProperty("page", true);
    auto* title = new TitleBar(m_parking.name, this);

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("remote-detail-content"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 4, 16, 24);
    column->setSpacing(10);

    // First, before any figure that leaves those files out.
    const QString incomplete = incompleteNotice(m_parking.unreadableFiles);
    // The notice card exists only when files were left out, so a complete parking starts directly
    // with its chart.
    if (!incomplete.isEmpty()) {
        QFrame* notice = cardFrame(content);
        notice->setObjectName(QStringLiteral("remote-detail-incomplete-card"));
        auto* line = new QHBoxLayout(notice);
        line->setContentsMargins(14, 10, 14, 10);
        line->setSpacing(10);
        const QColor warning = QColor::fromRgb(colors::kWarning);
        auto* icon = new QLabel(glyph(icons::kWarning), notice);
        icon->setFont(iconFont(20));
        setTextColor(icon, warning);
        auto* text = new QLabel(incomplete, notice);
        text->setObjectName(QStringLiteral("remote-detail-incomplete"));
        text->setWordWrap(true);
        setTextStyle(text, 14, QFont::DemiBold, warning);
        line->addWidget(icon, 0, Qt::AlignVCenter);
        line->addWidget(text, 1);
        column->addWidget(notice);
    }

    QFrame* chartCard = cardFrame(content);
    chartCard->setObjectName(QStringLiteral("remote-detail-chart-card"));
    auto* chartLayout = new QVBoxLayout(chartCard);
    chartLayout->setContentsMargins(8, 16, 14, 10);
    // The first function labels a bar with its day of the month, and the second picks out today's
    // bar by comparing day, month and year. `now` is captured by value, because the chart may call
    // the function after the constructor's parameter is gone.
    m_chart = new RevenueBarChart(
        m_parking.daily, [](const RevenuePoint& p) { return QString::number(p.date.day()); },
        [now](const RevenuePoint& p) {
            return p.date.day() == now.day() && p.date.month() == now.month() &&
                   p.date.year() == now.year();
        },
        chartCard);
    m_chart->setObjectName(QStringLiteral("remote-detail-chart"));
    m_chart->setFixedHeight(kChartHeight);
    chartLayout->addWidget(m_chart);
    column->addWidget(chartCard);

    // Both lists hold pointers into m_parking.sessions rather than copies. They are valid while
    // that vector is left unchanged, and they are used only within this constructor. A stay still
    // inside can appear in both lists.
    std::vector<const ParkingSession*> inside;
    std::vector<const ParkingSession*> latest;
    for (const ParkingSession& stay : m_parking.sessions) {
        if (stay.isInside()) {
            inside.push_back(&stay);
        }
        // Takes the first kLatest stays as they come, so these are the latest ones only because
        // the vector is sorted newest first. With 80 stays, the first 50 are listed. The loop
        // still runs to the end, since the list of vehicles inside has no limit.
        if (latest.size() < kLatest) {
            latest.push_back(&stay);
        }
    }

    // The number counts the stays listed below the title, not m_parking.stats.inside, which is
    // summed from the devices' own live figures. The two can differ, for instance when a vehicle
    // entered in an earlier month.
    auto* insideTitle = new SectionLabel(
        QStringLiteral("Au parking · ") + QString::number(inside.size()), nullptr, content);
    insideTitle->setObjectName(QStringLiteral("remote-detail-inside-title"));
    column->addSpacing(4);
    column->addWidget(insideTitle);
    if (inside.empty()) {
        QFrame* none = cardFrame(content);
        none->setObjectName(QStringLiteral("remote-detail-nobody"));
        auto* noneLayout = new QVBoxLayout(none);
        noneLayout->setContentsMargins(16, 16, 16, 16);
        auto* text = new QLabel(QStringLiteral("Aucun véhicule présent."), none);
        setTextStyle(text, 14, QFont::Medium, QColor::fromRgb(colors::kNeutralText));
        noneLayout->addWidget(text);
        column->addWidget(none);
    } else {
        column->addWidget(stayCard(inside, now, QStringLiteral("remote-detail-inside")));
    }

    auto* latestTitle =
        new SectionLabel(QStringLiteral("Dernières entrées (ce mois)"), nullptr, content);
    latestTitle->setObjectName(QStringLiteral("remote-detail-latest-title"));
    column->addSpacing(4);
    column->addWidget(latestTitle);
    // With no stay this month the title stands alone, as no empty card is added under it.
    if (!latest.empty()) {
        column->addWidget(stayCard(latest, now, QStringLiteral("remote-detail-latest")));
    }

    auto* update = new QLabel(updateLine(m_parking, now), content);
    update->setObjectName(QStringLiteral("remote-detail-update"));
    update->setWordWrap(true);
    setTextStyle(update, 12, QFont::Normal, QColor::fromRgb(colors::kNeutralText));
    column->addSpacing(4);
    column->addWidget(update);
    // Takes up the spare height, so that short content stays at the top instead of spreading over
    // the page.
    column->addStretch(1);

    QScrollArea* scroll = columnScroll(content, this);
    scroll->setObjectName(QStringLiteral("remote-detail-scroll"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(title);
    // The scroll area gets all the remaining height, while the title bar stays outside it and does
    // not scroll away.
    layout->addWidget(scroll, 1);
}

// Each stay is cut to whole minutes before the sum, and the mean is cut again. Stays of 10 min 50
// s and 11 min 20 s count as 10 and 11, and 21 / 2 gives 10 minutes. Stays without an exit time
// are left out of both the sum and the divisor.
std::optional<Duration> RemoteDetailScreen::averageStay(
    const std::vector<ParkingSession>& sessions) {
    std::int64_t minutes = 0;
    std::int64_t ended = 0;
    for (const ParkingSession& stay : sessions) {
        if (stay.exitedAt) {
            minutes +=
                std::chrono::duration_cast<std::chrono::minutes>(*stay.exitedAt - stay.enteredAt)
                    .count();
            ++ended;
        }
    }
    // Returning here also keeps the division below from dividing by zero.
    if (ended == 0) {
        return std::nullopt;
    }
    return std::chrono::duration_cast<Duration>(std::chrono::minutes(minutes / ended));
}

// The average covers the ended stays among all of the parking's sessions, not just the latest ones
// shown. When none has ended, a dash takes the place of the duration.
QString RemoteDetailScreen::updateLine(const RemoteParking& parking, const LocalDateTime& now) {
    const std::optional<Duration> average = averageStay(parking.sessions);
    return QStringLiteral("Mis à jour ") + ago(parking.lastSync, now) + QStringLiteral(" · ") +
           QString::number(parking.devices) + QStringLiteral(" téléphone(s) · durée moyenne ") +
           (average ? formatDuration(*average) : QStringLiteral("-"));
}

}  // namespace tambelio
