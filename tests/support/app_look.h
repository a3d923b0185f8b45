#pragma once

#include <QApplication>

#include "ui/animation.h"
#include "ui/tambelio_theme.h"

namespace tambelio::testing {

// What the app module sets up before its first screen: fonts and theme. Animations are
// instant in widget tests. False when a bundled font could not be loaded.
inline bool applyAppLook() {
    anim::setInstant(true);
    const bool fonts = registerParkFonts();
    qApp->setStyleSheet(buildParkTheme());
    return fonts;
}

}  // namespace tambelio::testing
