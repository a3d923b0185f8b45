#pragma once

#include <QWidget>

class QLabel;
class QToolButton;

namespace tambelio {

class AppController;
class KpiTile;
class PrinterStatusDot;
class PressableScale;
class SyncIndicator;

// The top of the home screen on the brand gradient: logo, the active parking (a picker for
// administrators with two parkings or more), the greeting, the sync slot, the printer and
// sign-out buttons, and the three live figures.
class HomeHeader : public QWidget {
    Q_OBJECT
public:
    explicit HomeHeader(AppController& controller, QWidget* parent = nullptr);

    // Reads names, figures and the printer state again.
    void refresh();
    bool canPickParking() const;
    // The figures row, for its entrance.
    QWidget* figures() const { return m_figures; }

signals:
    void parkingPickRequested();
    void printerRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Each follows its own signal of the controller.
    void showParking();
    void showUser();
    void showPicker();
    void showFigures();
    void showPrinter();

    AppController& m_controller;
    PressableScale* m_nameBlock;
    QLabel* m_name;
    QLabel* m_arrow;
    QLabel* m_greeting;
    SyncIndicator* m_sync;
    QToolButton* m_printer;
    PrinterStatusDot* m_printerDot;
    QWidget* m_figures;
    KpiTile* m_inside;
    KpiTile* m_entries;
    KpiTile* m_revenue;
};

}  // namespace tambelio
