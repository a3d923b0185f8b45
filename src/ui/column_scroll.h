#pragma once

class QScrollArea;
class QWidget;

namespace tambelio {

// A frameless scroll area that gives `content` the column's width and scrolls it vertically
// only, as every page of the application does.
QScrollArea* columnScroll(QWidget* content, QWidget* parent = nullptr);

}  // namespace tambelio
