#pragma once

class QScrollArea;
class QWidget;

namespace tambelio {

// A frameless scroll area that gives `content` the column's width and scrolls it vertically
// only, as every page of the application does. Its scroll bar floats over the content's
// right edge, so the content is as wide whether it scrolls or not.
QScrollArea* columnScroll(QWidget* content, QWidget* parent = nullptr);

}  // namespace tambelio
