#pragma once

#include <QWidget>

class QHBoxLayout;
class QLabel;
class QToolButton;

namespace tambelio {

// A flat page title bar, 54 high: the back arrow when its page was pushed, the title in
// heavy navy on the left, actions on the right.
class TitleBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 54;

    explicit TitleBar(const QString& title, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    QString title() const;
    // A glyph before the title (an entry page shows its vehicle type).
    void setLeadingIcon(char16_t glyph, const QColor& color);
    void addAction(QWidget* action);
    // White title and back arrow, over the dark page below.
    void setOnDark();
    QToolButton* backButton() const { return m_back; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void followPage();

    QToolButton* m_back;
    QLabel* m_leading;
    QLabel* m_title;
    QHBoxLayout* m_actions;
};

// A flat round icon button (icon font glyph), with a tooltip.
QToolButton* makeIconButton(char16_t glyph, const QString& tooltip, const QString& key,
                            QWidget* parent = nullptr);

}  // namespace tambelio
