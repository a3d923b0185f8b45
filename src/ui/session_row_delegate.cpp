#include "ui/session_row_delegate.h"

#include <QPainter>
#include <algorithm>

#include "core/models.h"
#include "ui/focus_ring.h"
#include "ui/plate_badge.h"
#include "ui/session_list_model.h"
#include "ui/session_row.h"
#include "ui/status_pill.h"
#include "ui/tambelio_theme.h"
#include "ui/vehicle_avatar.h"

namespace tambelio {

using namespace sessionrow;

namespace {
constexpr int kBorder = 1;   // the card's hairline
constexpr int kDivider = 1;  // the line above every row but the first
constexpr qreal kFocusRadius = 14;
}  // namespace

// The row's fonts and their heights, worked out once per base font.
struct SessionRowDelegate::Fonts {
    explicit Fonts(const QFont& from)
        : base(from),
          title(styled(from, kTitle)),
          ticket(styled(from, kTicket)),
          subtitle(styled(from, kSubtitle)),
          amount(styled(from, kAmount)),
          plate(PlateBadge::plateFont(from, kPlateSize)),
          pill(StatusPill::pillFont(from)),
          titleMetrics(title),
          ticketMetrics(ticket),
          subtitleMetrics(subtitle),
          amountMetrics(amount),
          plateHeight(PlateBadge::sizeFor(plate, QString(), kPlateSize).height()),
          plateMinimum(PlateBadge::minimumSizeFor(plate, kPlateSize).width()),
          pillHeight(StatusPill::sizeFor(pill, true).height()) {}

    int lineHeight(bool hasPlate) const {
        return std::max(hasPlate ? plateHeight : titleMetrics.height(), ticketMetrics.height());
    }
    int textsHeight(bool hasPlate) const {
        return lineHeight(hasPlate) + kLineSpacing + subtitleMetrics.height();
    }
    int trailingHeight() const { return amountMetrics.height() + kLineSpacing + pillHeight; }
    int contentHeight(bool hasPlate) const {
        return std::max({kAvatar, textsHeight(hasPlate), trailingHeight()});
    }

    QFont base;
    QFont title;
    QFont ticket;
    QFont subtitle;
    QFont amount;
    QFont plate;
    QFont pill;
    QFontMetrics titleMetrics;
    QFontMetrics ticketMetrics;
    QFontMetrics subtitleMetrics;
    QFontMetrics amountMetrics;
    int plateHeight;
    int plateMinimum;
    int pillHeight;
};

SessionRowDelegate::SessionRowDelegate(QObject* parent) : QStyledItemDelegate(parent) {
}

const SessionRowDelegate::Fonts& SessionRowDelegate::fonts(const QFont& base) const {
    if (!m_fonts || m_fonts->base != base) {
        m_fonts = std::make_shared<const Fonts>(base);
    }
    return *m_fonts;
}

int SessionRowDelegate::tileHeight(const QFont& base, bool hasPlate) const {
    return fonts(base).contentHeight(hasPlate) + kPadding.top() + kPadding.bottom();
}

int SessionRowDelegate::topRoom(const QModelIndex& index) const {
    return index.row() == 0 ? m_margins.top() + kBorder + kCardPadding : kDivider;
}

int SessionRowDelegate::bottomRoom(const QModelIndex& index) const {
    const bool last = index.row() == index.model()->rowCount(index.parent()) - 1;
    return last ? kCardPadding + kBorder + m_margins.bottom() : 0;
}

QRect SessionRowDelegate::tileRect(const QRect& row, const QModelIndex& index,
                                   const QFont& base) const {
    const bool hasPlate = index.data(SessionListModel::HasPlateRole).toBool();
    return {row.left() + m_margins.left() + kBorder, row.top() + topRoom(index),
            row.width() - m_margins.left() - m_margins.right() - 2 * kBorder,
            tileHeight(base, hasPlate)};
}

QSize SessionRowDelegate::sizeHint(const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
    const bool hasPlate = index.data(SessionListModel::HasPlateRole).toBool();
    const int height = topRoom(index) + tileHeight(option.font, hasPlate) + bottomRoom(index);
    // The width follows the view.
    return {m_margins.left() + m_margins.right() + 2 * kBorder, height};
}

void SessionRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    const Fonts& f = fonts(option.font);
    painter->save();
    painter->setClipRect(option.rect);
    paintCard(*painter, option.rect, index);

    const QRect tile = tileRect(option.rect, index, option.font);
    const Motion motion = m_motion ? m_motion(index) : Motion{};
    if (motion.opacity > 0.0) {
        painter->save();
        painter->setOpacity(motion.opacity);
        painter->translate(0, motion.drop * tile.height());
        if (motion.scale != 1.0) {
            const QPointF centre = QRectF(tile).center();
            painter->translate(centre);
            painter->scale(motion.scale, motion.scale);
            painter->translate(-centre);
        }
        paintTile(*painter, tile, index, f);
        painter->restore();
    }
    if (m_showsFocus && (option.state & QStyle::State_HasFocus) != 0) {
        // The keyboard's place in the list, in the ring every action wears.
        paintFocusRing(*painter, tile, kFocusRadius);
    }
    painter->restore();
}

void SessionRowDelegate::paintCard(QPainter& painter, const QRect& row,
                                   const QModelIndex& index) const {
    // The card's outline runs past the row above and below, so only the first row rounds its
    // top corners and only the last its bottom ones.
    const int reach = kCardRadius + 2;
    const bool first = index.row() == 0;
    const bool last = bottomRoom(index) > 0;
    const qreal top = first ? row.top() + m_margins.top() : row.top() - reach;
    const qreal bottom = last ? row.bottom() + 1 - m_margins.bottom() : row.bottom() + 1 + reach;
    const QRectF card(row.left() + m_margins.left(), top,
                      row.width() - m_margins.left() - m_margins.right(), bottom - top);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor::fromRgb(colors::kHairline), kBorder));
    painter.setBrush(Qt::white);
    const qreal half = kBorder / 2.0;
    painter.drawRoundedRect(card.adjusted(half, half, -half, -half), kCardRadius, kCardRadius);
    painter.restore();
    if (!first) {
        const int left = row.left() + m_margins.left() + kBorder + m_dividerIndent;
        const int right = row.right() - m_margins.right() - kBorder;
        painter.fillRect(QRect(left, row.top(), right - left + 1, kDivider),
                         QColor::fromRgb(colors::kHairline));
    }
}

void SessionRowDelegate::paintTile(QPainter& painter, const QRect& tile, const QModelIndex& index,
                                   const Fonts& f) const {
    const auto type =
        static_cast<VehicleType>(index.data(SessionListModel::VehicleTypeRole).toInt());
    const bool hasPlate = index.data(SessionListModel::HasPlateRole).toBool();
    const bool inside = index.data(SessionListModel::InsideRole).toBool();
    const QRect inner = tile.marginsRemoved(kPadding);
    const QColor ink = QColor::fromRgb(colors::kInk);
    const QColor grey = QColor::fromRgb(colors::kNeutralText);

    VehicleAvatar::paint(
        painter,
        QRect(inner.left(), inner.top() + (inner.height() - kAvatar) / 2, kAvatar, kAvatar), type);

    // Amount above, pill at the bottom, both right-aligned; the amount takes the room left.
    const QString amount = index.data(SessionListModel::AmountRole).toString();
    const QSize pill = StatusPill::sizeFor(f.pill, inside);
    const int trailing = std::max(f.amountMetrics.horizontalAdvance(amount), pill.width());
    const QRect pillBox(inner.right() + 1 - pill.width(), inner.bottom() + 1 - pill.height(),
                        pill.width(), pill.height());
    StatusPill::paint(painter, pillBox, f.pill, inside);
    painter.setFont(f.amount);
    painter.setPen(ink);
    painter.drawText(QRect(inner.right() + 1 - trailing, inner.top(), trailing,
                           pillBox.top() - kLineSpacing - inner.top()),
                     Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, amount);

    // The texts take what avatar and amount leave. Their two lines share the height as a box
    // layout shares it: half each, unless a line needs more than half.
    const int left = inner.left() + kAvatar + kSpacing;
    const int width = std::max(0, inner.right() + 1 - trailing - kSpacing - left);
    const int lines = inner.height() - kLineSpacing;
    const int needed = f.lineHeight(hasPlate);
    const int subtitleNeeded = f.subtitleMetrics.height();
    int lineHeight = (lines + 1) / 2;
    if (needed > lines / 2.0) {
        lineHeight = needed;
    } else if (subtitleNeeded > lines / 2.0) {
        lineHeight = lines - subtitleNeeded;
    }
    const QRect line(left, inner.top(), width, lineHeight);
    int titleWidth = 0;
    if (hasPlate) {
        const QString caps = index.data(SessionListModel::TitleRole).toString().toUpper();
        const QSize hint = PlateBadge::sizeFor(f.plate, caps, kPlateSize);
        titleWidth = std::clamp(width - kTitleSpacing, f.plateMinimum, hint.width());
        PlateBadge::paint(painter,
                          QRect(left, line.top() + (line.height() - hint.height()) / 2, titleWidth,
                                hint.height()),
                          f.plate, caps, kPlateSize);
    } else {
        const QString title = index.data(SessionListModel::TitleRole).toString();
        titleWidth =
            std::clamp(width - kTitleSpacing, 0, f.titleMetrics.horizontalAdvance(title) + 2);
        painter.setFont(f.title);
        painter.setPen(ink);
        painter.drawText(QRect(left, line.top(), titleWidth, line.height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         f.titleMetrics.elidedText(title, Qt::ElideRight, titleWidth));
    }
    const int ticketLeft = left + titleWidth + kTitleSpacing;
    const int ticketWidth = left + width - ticketLeft;
    painter.setPen(grey);
    if (ticketWidth > 0) {
        const QString ticket = index.data(SessionListModel::TicketRole).toString();
        painter.setFont(f.ticket);
        painter.drawText(QRect(ticketLeft, line.top(), ticketWidth, line.height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         f.ticketMetrics.elidedText(ticket, Qt::ElideRight, ticketWidth));
    }
    const QString subtitle = index.data(SessionListModel::SubtitleRole).toString();
    const int subtitleTop = line.bottom() + 1 + kLineSpacing;
    painter.setFont(f.subtitle);
    painter.drawText(QRect(left, subtitleTop, width, inner.bottom() + 1 - subtitleTop),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     f.subtitleMetrics.elidedText(subtitle, Qt::ElideRight, width));
}

}  // namespace tambelio
