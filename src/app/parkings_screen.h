#pragma once

#include <QCoroTask>

#include "core/models.h"
#include "ui/page.h"

class QVBoxLayout;

namespace tambelio {

class AppController;

// The installation's parkings, in the controller's order: the active one marked "Actif", the
// others with "Utiliser" to make them active. "Ajouter" creates one; a tap on a card opens
// its editor. The list follows the controller's parkings.
class ParkingsScreen : public Page {
    Q_OBJECT
public:
    explicit ParkingsScreen(AppController& controller, QWidget* parent = nullptr);

    // The creation dialog; a name that is empty once trimmed creates nothing.
    QCoro::Task<void> create();

private:
    void rebuild();
    QWidget* card(const Parking& parking, bool active, int index);
    QCoro::Task<void> openEditor(Parking parking);

    AppController& m_controller;
    QWidget* m_list;
    QVBoxLayout* m_rows;
};

}  // namespace tambelio
