#include "ui/key_cap.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>

namespace tambelio {

void addKeyCap(QAbstractButton* button, const QString& key) {
    auto* cap = new QLabel(key, button);
    cap->setObjectName(QStringLiteral("key-cap"));
    cap->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Its look is the theme's: light lines on the button's colour.
    auto* row = new QHBoxLayout(button);
    row->setContentsMargins(0, 0, 10, 0);
    row->addStretch(1);
    row->addWidget(cap, 0, Qt::AlignVCenter);
}

}  // namespace tambelio
