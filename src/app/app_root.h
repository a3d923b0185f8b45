#pragma once

#include <QWidget>

#include "app/app_services.h"

namespace tambelio {

// The first view once start-up succeeded.
class AppRoot : public QWidget {
    Q_OBJECT
public:
    explicit AppRoot(AppServices& services, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppServices& m_services;
};

}  // namespace tambelio
