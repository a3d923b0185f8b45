/*
 * Measures and paints three kinds of row, stays, day headers and a closing note, from the model's
 * roles. sizeHint() and paint() share the same helpers for rooms, tile and texts, so the height a
 * view reserves matches what is drawn; a change of spacing belongs in those helpers. A stay's row
 * paints its own slice of the card, clipped to the row, and then its tile, which the motion
 * callback may shift, fade or scale. Fonts and their metrics are cached for the last base font
 * used.
 */
#include "ui/session_row_delegate.h"

#include <QAbstractItemView>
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
// A day's header: room above it (between two cards) and below it (to its card).
constexpr int kHeaderAbove = 14;
constexpr int kHeaderBelow = 8;
constexpr int kHeaderInset = 4;  // the texts from the card's edges
constexpr int kNoteAbove = 12;

using RowKind = SessionListModel::RowKind;

// An empty answer reads as 0, the value of RowKind::stay, so a model that does not know the role
// is taken to hold stays.
RowKind kindOf(const QModelIndex& index) {
    return static_cast<RowKind>(index.data(SessionListModel::RowKindRole).toInt());
}

// Asks the index's own model, so the answer also holds for a proxy that filters rows.
bool isLastRow(const QModelIndex& index) {
    return index.row() == index.model()->rowCount(index.parent()) - 1;
}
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

    // The plate badge or the title shares its line with the ticket number, so the taller of the
    // two counts.
    int lineHeight(bool hasPlate) const {
        return std::max(hasPlate ? plateHeight : titleMetrics.height(), ticketMetrics.height());
    }
    int textsHeight(bool hasPlate) const {
        return lineHeight(hasPlate) + kLineSpacing + subtitleMetrics.height();
    }
    int trailingHeight() const { return amountMetrics.height() + kLineSpacing + pillHeight; }
    // The tallest of the three columns decides: with texts 38 px and amount and pill 43 px high,
    // the avatar's 44 px win. paintTile() relies on this when it splits the height between its
    // lines.
    int contentHeight(bool hasPlate) const {
        return std::max({kAvatar, textsHeight(hasPlate), trailingHeight()});
    }

    // Fields are initialised in the order they are declared here, so the fonts must stay above the
    // metrics and heights computed from them.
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

// Keeps one set, for the last base font. The reference lasts until a call with a different font
// replaces that set, so code that holds it must keep to the same base, as paint() does.
const SessionRowDelegate::Fonts& SessionRowDelegate::fonts(const QFont& base) const {
    if (!m_fonts || m_fonts->base != base) {
        m_fonts = std::make_shared<const Fonts>(base);
    }
    return *m_fonts;
}

// At least 64 px, from the 44 px avatar and 10 px of padding above and below.
int SessionRowDelegate::tileHeight(const QFont& base, bool hasPlate) const {
    return fonts(base).contentHeight(hasPlate) + kPadding.top() + kPadding.bottom();
}

// The space in a stay's row above its tile. A row inside a card has only the 1 px divider; the row
// that opens a card has border and padding, and the list's first row the top margin too.
int SessionRowDelegate::topRoom(const QModelIndex& index) const {
    if (!index.data(SessionListModel::FirstInCardRole).toBool()) {
        return kDivider;
    }
    // Under a day's header the header keeps the room.
    return (index.row() == 0 ? m_margins.top() : 0) + kBorder + kCardPadding;
}

// The bottom margin goes to the list's last row only; when a note closes the list, noteHeight()
// adds it instead.
int SessionRowDelegate::bottomRoom(const QModelIndex& index) const {
    if (!index.data(SessionListModel::LastInCardRole).toBool()) {
        return 0;
    }
    return kCardPadding + kBorder + (isLastRow(index) ? m_margins.bottom() : 0);
}

QFont SessionRowDelegate::headerFont(const QFont& base, bool date) {
    QFont font = base;
    font.setPixelSize(date ? 14 : 13);
    font.setWeight(date ? QFont::Bold : QFont::Medium);
    return font;
}

QFont SessionRowDelegate::noteFont(const QFont& base) {
    QFont font = base;
    font.setPixelSize(12);
    return font;
}

// Only position and width count here. The height is 0 because noteHeight() is still looking for it
// and paintLine() stretches the box down to the row's end.
QRect SessionRowDelegate::noteTextRect(const QRect& row) const {
    return QRect(row.left() + m_margins.left(), row.top() + kNoteAbove,
                 row.width() - m_margins.left() - m_margins.right(), 0);
}

int SessionRowDelegate::headerHeight(const QFont& base, const QModelIndex& index) const {
    // Date and summary share one line, so the taller font counts. With a text height of 17 a later
    // header takes 14 + 17 + 8 = 39 px, and the first one, under a top margin of 12, takes 12 + 8
    // + 17 + 8 = 45.
    const int text = std::max(QFontMetrics(headerFont(base, true)).height(),
                              QFontMetrics(headerFont(base, false)).height());
    // The first header keeps a little more than the page's margin from what is above the list.
    return (index.row() == 0 ? m_margins.top() + kHeaderBelow : kHeaderAbove) + text + kHeaderBelow;
}

int SessionRowDelegate::noteHeight(const QFont& base, const QModelIndex& index, int width) const {
    const QRect text = noteTextRect(QRect(0, 0, width, 0));
    // The text is wrapped in a box far taller than it needs, so only the width limits it. The
    // width is kept at 1 or more for a view narrower than its margins.
    const QRect needed = QFontMetrics(noteFont(base))
                             .boundingRect(QRect(0, 0, std::max(1, text.width()), 10000),
                                           Qt::AlignHCenter | Qt::TextWordWrap,
                                           index.data(SessionListModel::NoteRole).toString());
    return kNoteAbove + needed.height() + m_margins.bottom();
}

// The tile lies inside the card's border. A row 400 px wide with side margins of 16 gives a tile
// that starts at 17 and is 366 px wide. Headers and the note have no tile, so they get an empty
// rectangle.
QRect SessionRowDelegate::tileRect(const QRect& row, const QModelIndex& index,
                                   const QFont& base) const {
    if (kindOf(index) != RowKind::stay) {
        return {};
    }
    const bool hasPlate = index.data(SessionListModel::HasPlateRole).toBool();
    return {row.left() + m_margins.left() + kBorder, row.top() + topRoom(index),
            row.width() - m_margins.left() - m_margins.right() - 2 * kBorder,
            tileHeight(base, hasPlate)};
}

QSize SessionRowDelegate::sizeHint(const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
    const QSize least(m_margins.left() + m_margins.right() + 2 * kBorder, 0);
    switch (kindOf(index)) {
        case RowKind::dayHeader:
            return {least.width(), headerHeight(option.font, index)};
        case RowKind::note: {
            // The view lays rows out before it gives them a rect: the note wraps to the
            // viewport's width.
            const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
            // Without a view as the option's widget, the option's own rectangle has to do.
            const int width = view != nullptr ? view->viewport()->width() : option.rect.width();
            return {least.width(), noteHeight(option.font, index, width)};
        }
        case RowKind::stay:
            break;
    }
    const bool hasPlate = index.data(SessionListModel::HasPlateRole).toBool();
    // The same three parts that paint() stacks. A row in the middle of a card with a 64 px tile is
    // 1 + 64 + 0 = 65 px high.
    const int height = topRoom(index) + tileHeight(option.font, hasPlate) + bottomRoom(index);
    // The width follows the view.
    return {m_margins.left() + m_margins.right() + 2 * kBorder, height};
}

void SessionRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    const Fonts& f = fonts(option.font);
    painter->save();
    // The card's outline is drawn larger than the row and a moving tile is shifted, so without the
    // clip both would spill onto the neighbours.
    painter->setClipRect(option.rect);
    if (kindOf(index) != RowKind::stay) {
        // Headers and the note take no part in the motion, so the callback is not asked for them.
        paintLine(*painter, option.rect, index, option.font);
        painter->restore();
        return;
    }
    // Painted before the motion is applied, so the card stands still while the tile moves on it.
    paintCard(*painter, option.rect, index);

    const QRect tile = tileRect(option.rect, index, option.font);
    const Motion motion = m_motion ? m_motion(index) : Motion{};
    // A row still waiting for its entrance is fully transparent, so its tile is skipped.
    if (motion.opacity > 0.0) {
        painter->save();
        painter->setOpacity(motion.opacity);
        painter->translate(0, motion.drop * tile.height());
        // Scaling works from the painter's origin, so the origin moves to the tile's centre and
        // back. At 0.96 a tile 300 px wide loses 6 px on each side.
        if (motion.scale != 1.0) {
            const QPointF centre = QRectF(tile).center();
            painter->translate(centre);
            painter->scale(motion.scale, motion.scale);
            painter->translate(-centre);
        }
        paintTile(*painter, tile, index, f);
        painter->restore();
    }
    // Comes after the inner restore, so the ring keeps its place and full strength while the tile
    // shrinks or fades.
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
    const bool first = index.data(SessionListModel::FirstInCardRole).toBool();
    const bool last = index.data(SessionListModel::LastInCardRole).toBool();
    // Takes back the padding and border that topRoom() added, leaving just the margin: in the
    // list's first row, with a top margin of 12, the card starts 12 px down.
    const qreal top =
        first ? row.top() + topRoom(index) - kCardPadding - kBorder : row.top() - reach;
    // QRect::bottom() is the last pixel inside, so the row's lower edge is one further.
    const qreal bottom = last ? row.bottom() + 1 - (bottomRoom(index) - kCardPadding - kBorder)
                              : row.bottom() + 1 + reach;
    const QRectF card(row.left() + m_margins.left(), top,
                      row.width() - m_margins.left() - m_margins.right(), bottom - top);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor::fromRgb(colors::kHairline), kBorder));
    painter.setBrush(Qt::white);
    // A pen is centred on its path. Moving the path in by half the 1 px border keeps the line
    // inside the card and on whole pixels.
    const qreal half = kBorder / 2.0;
    painter.drawRoundedRect(card.adjusted(half, half, -half, -half), kCardRadius, kCardRadius);
    painter.restore();
    // The divider fills the 1 px that topRoom() reserves in rows that do not open a card.
    if (!first) {
        const int left = row.left() + m_margins.left() + kBorder + m_dividerIndent;
        const int right = row.right() - m_margins.right() - kBorder;
        // `right` is the last pixel covered, hence the + 1 in the width.
        painter.fillRect(QRect(left, row.top(), right - left + 1, kDivider),
                         QColor::fromRgb(colors::kHairline));
    }
}

void SessionRowDelegate::paintLine(QPainter& painter, const QRect& row, const QModelIndex& index,
                                   const QFont& base) const {
    if (kindOf(index) == RowKind::note) {
        painter.setFont(noteFont(base));
        painter.setPen(QColor::fromRgb(colors::kNeutralText));
        const QRect text = noteTextRect(row);
        painter.drawText(QRect(text.left(), text.top(), text.width(), row.bottom() - text.top()),
                         Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                         index.data(SessionListModel::NoteRole).toString());
        return;
    }
    // Both texts sit at the bottom of this box, so the larger room of the first header falls above
    // them.
    const QRect text(row.left() + m_margins.left() + kHeaderInset, row.top(),
                     row.width() - m_margins.left() - m_margins.right() - 2 * kHeaderInset,
                     row.height() - kHeaderBelow);
    const QString summary = index.data(SessionListModel::HeaderSummaryRole).toString();
    const QFont summaryFont = headerFont(base, false);
    // Measured first because the summary keeps its full width and the date gets what is left, less
    // a gap of 8 px.
    const int summaryWidth = QFontMetrics(summaryFont).horizontalAdvance(summary);
    painter.setFont(summaryFont);
    painter.setPen(QColor::fromRgb(colors::kNeutralText));
    painter.drawText(text, Qt::AlignRight | Qt::AlignBottom | Qt::TextSingleLine, summary);
    painter.setFont(headerFont(base, true));
    painter.setPen(QColor::fromRgb(colors::kBrandNavy));
    painter.drawText(text.adjusted(0, 0, -summaryWidth - 8, 0),
                     Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine,
                     index.data(SessionListModel::HeaderDateRole).toString());
}

// Works from both ends inwards: the avatar at the left, amount and pill at the right, then the
// texts between them. The rectangle is the tile at rest; shift, fade and scale are already set on
// the painter.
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
    // The wider of amount and pill sets the column's width, so the texts clear both.
    const int trailing = std::max(f.amountMetrics.horizontalAdvance(amount), pill.width());
    const QRect pillBox(inner.right() + 1 - pill.width(), inner.bottom() + 1 - pill.height(),
                        pill.width(), pill.height());
    StatusPill::paint(painter, pillBox, f.pill, inside);
    painter.setFont(f.amount);
    painter.setPen(ink);
    // The amount is centred in the height between the tile's top and the pill, not set against the
    // top.
    painter.drawText(QRect(inner.right() + 1 - trailing, inner.top(), trailing,
                           pillBox.top() - kLineSpacing - inner.top()),
                     Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, amount);

    // The texts take what avatar and amount leave. Their two lines share the height as a box
    // layout shares it: half each, unless a line needs more than half.
    const int left = inner.left() + kAvatar + kSpacing;
    // With an inner width of 300 and a trailing column of 70, the texts start 56 px in and get 300
    // - 70 - 12 - 56 = 162 px. A row too narrow for that gives 0 instead of a negative width.
    const int width = std::max(0, inner.right() + 1 - trailing - kSpacing - left);
    const int lines = inner.height() - kLineSpacing;
    const int needed = f.lineHeight(hasPlate);
    const int subtitleNeeded = f.subtitleMetrics.height();
    // An odd height gives its spare pixel to the first line: 39 splits into 20 and 19. A first
    // line that needs 22 gets 22, and a subtitle that needs 21 leaves 18 above it. Both cannot
    // need more than half, because contentHeight() made room for the two together.
    int lineHeight = (lines + 1) / 2;
    if (needed > lines / 2.0) {
        lineHeight = needed;
    } else if (subtitleNeeded > lines / 2.0) {
        lineHeight = lines - subtitleNeeded;
    }
    const QRect line(left, inner.top(), width, lineHeight);
    int titleWidth = 0;
    if (hasPlate) {
        // Turned to capitals before measuring, so the badge's size fits the text that is drawn.
        const QString caps = index.data(SessionListModel::TitleRole).toString().toUpper();
        const QSize hint = PlateBadge::sizeFor(f.plate, caps, kPlateSize);
        // The badge takes its natural width if there is room and shrinks no further than
        // plateMinimum. In a very narrow row it then uses up the ticket's space.
        titleWidth = std::clamp(width - kTitleSpacing, f.plateMinimum, hint.width());
        PlateBadge::paint(painter,
                          QRect(left, line.top() + (line.height() - hint.height()) / 2, titleWidth,
                                hint.height()),
                          f.plate, caps, kPlateSize);
    } else {
        const QString title = index.data(SessionListModel::TitleRole).toString();
        // At most 2 px wider than the title itself, so the ticket follows close behind a short
        // one; in a row narrower than the gap the width stops at 0.
        titleWidth =
            std::clamp(width - kTitleSpacing, 0, f.titleMetrics.horizontalAdvance(title) + 2);
        painter.setFont(f.title);
        painter.setPen(ink);
        painter.drawText(QRect(left, line.top(), titleWidth, line.height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         f.titleMetrics.elidedText(title, Qt::ElideRight, titleWidth));
    }
    const int ticketLeft = left + titleWidth + kTitleSpacing;
    // With 162 px for the texts and a title of 90, the ticket gets 162 - 90 - 8 = 64 px. The
    // result can be negative in a narrow row, and the ticket is then left out.
    const int ticketWidth = left + width - ticketLeft;
    // Set outside the condition because the subtitle uses this pen too, even when no ticket is
    // drawn.
    painter.setPen(grey);
    if (ticketWidth > 0) {
        const QString ticket = index.data(SessionListModel::TicketRole).toString();
        painter.setFont(f.ticket);
        painter.drawText(QRect(ticketLeft, line.top(), ticketWidth, line.height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         f.ticketMetrics.elidedText(ticket, Qt::ElideRight, ticketWidth));
    }
    const QString subtitle = index.data(SessionListModel::SubtitleRole).toString();
    // The subtitle takes all the height below the first line and the gap, so it ends level with
    // the pill.
    const int subtitleTop = line.bottom() + 1 + kLineSpacing;
    painter.setFont(f.subtitle);
    painter.drawText(QRect(left, subtitleTop, width, inner.bottom() + 1 - subtitleTop),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     f.subtitleMetrics.elidedText(subtitle, Qt::ElideRight, width));
}

}  // namespace tambelio
