#pragma once

#include <QApplication>

namespace tambelio {

// The toolkit's last line: an exception escaping an event handler (building, laying out or
// painting a view) is written to the console and the application keeps running.
class HostApplication : public QApplication {
    Q_OBJECT
public:
    HostApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace tambelio
