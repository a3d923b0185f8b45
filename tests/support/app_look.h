#pragma once

#include <QApplication>

#include "ui/animation.h"
#include "ui/tambelio_theme.h"

namespace tambelio::testing {

// What the app module sets up before its first screen: fonts, theme and keyboard rules.
// Animations are instant in widget tests. False when a bundled font could not be loaded.
inline bool applyAppLook() {
    anim::setInstant(true);
    return applyParkLook(*qApp);
}

}  // namespace tambelio::testing
