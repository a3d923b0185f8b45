#include "app/app_root.h"

#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "app/tambelio_theme.h"

namespace tambelio {

AppRoot::AppRoot(AppServices& services, QWidget* parent) : QWidget(parent), m_services(services) {
    setObjectName(QStringLiteral("app-root"));
    auto* title = new QLabel(QStringLiteral("TAMBELIO"), this);
    title->setObjectName(QStringLiteral("root-title"));
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("color: #0E3A5B; font-size: 24px; font-weight: 800;"));
    auto* folder = new QLabel(QDir::toNativeSeparators(m_services.dataDirectory), this);
    folder->setObjectName(QStringLiteral("root-data-folder"));
    folder->setAlignment(Qt::AlignCenter);
    folder->setWordWrap(true);
    folder->setStyleSheet(QStringLiteral("color: #6B7280;"));
    auto* layout = new QVBoxLayout(this);
    layout->addStretch(1);
    layout->addWidget(title);
    layout->addWidget(folder);
    layout->addStretch(1);
}

void AppRoot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgb(colors::kPageBackground));
}

}  // namespace tambelio
