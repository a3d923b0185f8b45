#pragma once

#include <QLabel>

namespace tambelio {

// A one-line label that cuts its text with an ellipsis instead of widening its parent:
// names of any length or script keep the layout.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(const QString& text = {}, QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;
    // Whether the text shown is cut.
    bool isElided() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace tambelio
