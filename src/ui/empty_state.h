#pragma once

#include <QVariantAnimation>
#include <QWidget>
#include <optional>

class QLabel;

namespace tambelio {

// What an empty list shows: centred, an icon in a pale navy circle that pops in, a bold title
// and an optional grey message.
class EmptyState : public QWidget {
    Q_OBJECT
public:
    EmptyState(char16_t icon, const QString& title, std::optional<QString> message = std::nullopt,
               QWidget* parent = nullptr);

    QString title() const;
    // Empty when there is none.
    QString message() const;
    // The circle's current scale (it overshoots 1 while popping in).
    qreal iconScale() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    class Circle;

    Circle* m_circle;
    QLabel* m_title;
    QLabel* m_message = nullptr;
    QVariantAnimation m_pop;
    bool m_popped = false;
};

}  // namespace tambelio
