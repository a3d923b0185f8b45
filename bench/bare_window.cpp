// The yardstick of bench_startup: a bare Qt Widgets window of the program's size with 20 push
// buttons and nothing else, ending after its first frame as the real program does when asked.
#include <QApplication>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include "first_paint_exit.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    tambelio::quitAfterFirstPaintIfAsked(app);

    QWidget window;
    window.setObjectName(QStringLiteral("bare-window"));
    window.setWindowTitle(QStringLiteral("TAMBELIO"));
    auto* layout = new QVBoxLayout(&window);
    for (int i = 1; i <= 20; ++i) {
        layout->addWidget(new QPushButton(QStringLiteral("Bouton %1").arg(i)));
    }
    window.resize(560, 940);
    window.move(60, 30);
    window.show();
    return QApplication::exec();
}
