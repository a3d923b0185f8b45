#pragma once

#include <QCoroTask>
#include <QPointer>

#include "ui/menu_tile.h"
#include "ui/page.h"

class QVBoxLayout;

namespace tambelio {

class AppController;
class TitleBar;

// The last tab: the signed-in user's card with "Sortir", then tiles that open the
// administration pages. Administrators see everything under "Réglages"; guards see "Plus" with
// the printer and their own PIN only. It keeps no state: it is drawn again from the controller
// whenever the parkings, the letter or the user change.
class SettingsScreen : public Page {
    Q_OBJECT
public:
    explicit SettingsScreen(AppController& controller, QWidget* parent = nullptr);

    // The tiles shown, in order.
    QList<MenuTile*> tiles() const;
    // Asks for this device's letter and stores the one chosen.
    QCoro::Task<void> pickLetter();

private:
    void rebuild();
    QWidget* userCard();
    MenuTile* tile(char16_t icon, QRgb color, const QString& title, const QString& subtitle,
                   const QString& key, int order);
    QCoro::Task<void> open(Page* page);
    void openRemote();
    // "Non configurée", or how long ago the last push was.
    QString syncSubtitle() const;
    // The last backup's time, or why it failed.
    QString backupSubtitle() const;

    AppController& m_controller;
    TitleBar* m_title;
    QVBoxLayout* m_content;
    QPointer<MenuTile> m_syncTile;
    QPointer<MenuTile> m_backupTile;
};

}  // namespace tambelio
