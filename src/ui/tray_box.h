#pragma once

#include <QWidget>

namespace tambelio {

// A light grey box with rounded corners, setting its content apart on a white sheet.
class TrayBox : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace tambelio
