#pragma once

#include <QComboBox>
#include <QString>
#include <utility>
#include <vector>

namespace tambelio {

// A small selector: a white rounded box with a light border that drops down a list of labels.
// Each label stands for a key; choosing one emits its key.
class Dropdown : public QComboBox {
    Q_OBJECT
public:
    using Item = std::pair<QString, QString>;  // key, label

    explicit Dropdown(QWidget* parent = nullptr);

    // Replaces the items, keeping the chosen key when it is still offered (else the first).
    void setItems(const std::vector<Item>& items);
    void setValue(const QString& key);
    QString value() const;

signals:
    void chosen(const QString& key);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace tambelio
