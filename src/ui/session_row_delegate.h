#pragma once

#include <QMargins>
#include <QStyledItemDelegate>
#include <functional>
#include <memory>

namespace tambelio {

// Paints the rows of a SessionListModel as SessionTile draws a stay — avatar, plate badge or
// type, ticket number, subtitle, amount and status pill — inside a white card per day (one for
// an ungrouped list) with a divider between rows, and the days' headers and the closing note on
// the page, so a list of any length costs only its visible rows.
class SessionRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // How a row is drawn while it enters or is pressed; at rest by default.
    struct Motion {
        qreal opacity = 1.0;
        qreal drop = 0.0;  // downward shift, as a fraction of the tile's height
        qreal scale = 1.0;
    };
    using MotionOf = std::function<Motion(const QModelIndex&)>;

    static constexpr int kCardPadding = 4;  // inside the card, above the first and below the last
    static constexpr int kCardRadius = 16;

    explicit SessionRowDelegate(QObject* parent = nullptr);

    // Blank room around the card, as the page's margins.
    void setMargins(QMargins margins) { m_margins = margins; }
    QMargins margins() const { return m_margins; }
    // Where dividers start, from the card's inner left edge.
    void setDividerIndent(int indent) { m_dividerIndent = indent; }
    void setMotion(MotionOf motion) { m_motion = std::move(motion); }
    // Whether the row that has the keyboard's focus wears the focus ring (not after a tap).
    void setShowsFocus(bool shows) { m_showsFocus = shows; }

    // The part of a row that is the stay's tile (what a tap hits), within the row's rect.
    QRect tileRect(const QRect& row, const QModelIndex& index, const QFont& base) const;
    // A tile's own height: a plate badge is taller than a type label.
    int tileHeight(const QFont& base, bool hasPlate) const;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    struct Fonts;
    const Fonts& fonts(const QFont& base) const;
    static QFont headerFont(const QFont& base, bool date);
    static QFont noteFont(const QFont& base);
    QRect noteTextRect(const QRect& row) const;
    int headerHeight(const QFont& base, const QModelIndex& index) const;
    int noteHeight(const QFont& base, const QModelIndex& index, int width) const;
    int topRoom(const QModelIndex& index) const;
    int bottomRoom(const QModelIndex& index) const;
    void paintCard(QPainter& painter, const QRect& row, const QModelIndex& index) const;
    // A day's header or the closing note: text on the page, outside the cards.
    void paintLine(QPainter& painter, const QRect& row, const QModelIndex& index,
                   const QFont& base) const;
    void paintTile(QPainter& painter, const QRect& tile, const QModelIndex& index,
                   const Fonts& f) const;

    QMargins m_margins;
    int m_dividerIndent = 0;
    MotionOf m_motion;
    bool m_showsFocus = true;
    mutable std::shared_ptr<const Fonts> m_fonts;
};

}  // namespace tambelio
