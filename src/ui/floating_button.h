#pragma once

#include <QPushButton>

namespace tambelio {

// A floating extended button: an icon and a word on an amber pill in the bottom-right corner
// of its page, above the page's content, following the page's size. Lists put their "add"
// action there.
class FloatingButton : public QPushButton {
    Q_OBJECT
public:
    FloatingButton(char16_t icon, const QString& text, const QString& key, QWidget* page);

    // Room kept free under a list so that its last row can scroll out from under the button.
    static constexpr int kClearance = 88;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();
};

}  // namespace tambelio
