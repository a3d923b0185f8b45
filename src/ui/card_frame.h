#pragma once

class QFrame;
class QWidget;

namespace tambelio {

// The theme's white rounded card, for rows and option lists.
QFrame* cardFrame(QWidget* parent = nullptr);
// The theme's one-pixel line between the rows of a card.
QFrame* divider(QWidget* parent = nullptr);

}  // namespace tambelio
