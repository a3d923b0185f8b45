#pragma once

#include <QCoroTask>
#include <QVariantAnimation>

#include "ui/overlay.h"

namespace tambelio {

// A modal sheet rising from the bottom of the column: white, top corners 22, a drag handle.
// A downward drag past a quarter of its height, a tap outside or Escape closes it.
class BottomSheet : public Overlay {
    Q_OBJECT
public:
    BottomSheet(QWidget* anchor, QWidget* content, const QString& title = {});

    QWidget* panel() const { return m_panel; }

    // How far the panel is pushed down from its resting place (drag or animation), in px.
    int dragOffset() const { return m_offset; }

protected:
    QRect panelRect() const override;
    void animateOut(std::function<void()> done) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();
    void slideTo(int offset, std::function<void()> done = {});

    QWidget* m_panel;
    QVariantAnimation m_slide;
    int m_offset = 0;
    int m_dragStartY = -1;
    int m_dragStartOffset = 0;
};

// Opens a sheet holding `content` and waits for the result it closes with (Overlay::of(...)
// ->close(value) from inside), or nothing when dismissed.
QCoro::Task<QVariant> showBottomSheet(QWidget* anchor, QWidget* content, const QString& title = {});

}  // namespace tambelio
