#pragma once

#include <QElapsedTimer>
#include <QListView>
#include <QPersistentModelIndex>
#include <QTimer>
#include <QVariantAnimation>
#include <vector>

#include "ui/session_row_delegate.h"

namespace tambelio {

// A scrolling list of stays (a SessionListModel, or a proxy of one) painted by a
// SessionRowDelegate: one card of rows on the page background. A tap on a row, or Enter on the
// current one, emits sessionChosen. Rows shrink a little while pressed and new rows enter one
// after another, as the row widgets do.
class SessionListView : public QListView {
    Q_OBJECT
public:
    explicit SessionListView(QWidget* parent = nullptr);

    SessionRowDelegate* rowDelegate() const { return m_delegate; }
    // Where a row's tile sits in the viewport; empty for an invalid index.
    QRect tileRect(const QModelIndex& index) const;
    // Only the tile answers a tap, not the page margins around the card.
    QModelIndex indexAt(const QPoint& point) const override;
    // Whether new rows are still moving in.
    bool isEntering() const { return m_ticker.isActive(); }

signals:
    void sessionChosen(const QModelIndex& index);

public slots:
    void reset() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    SessionRowDelegate::Motion motion(const QModelIndex& index) const;
    void pressTo(qreal scale);
    void showFocus(bool shows);

    SessionRowDelegate* m_delegate;
    // Ids of the rows shown before and since the last reset, sorted: rows new to the list play
    // the entrance.
    std::vector<qint64> m_before;
    std::vector<qint64> m_shown;
    QElapsedTimer m_entering;
    QTimer m_ticker;
    QPersistentModelIndex m_pressed;
    QVariantAnimation m_pressAnimation;
    qreal m_pressScale = 1.0;
};

}  // namespace tambelio
