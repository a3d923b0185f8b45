#pragma once

class QWidget;

namespace tambelio {

// For tests that drive the real program from outside (tests/host): when TAMBELIO_PAGE_REPORT
// names a file, the page in front of `window` is written there whenever it changes, with the
// actions on it that a click reaches. The page in front is the open sheet or dialog, else the
// page pushed on top, else the root's page ("setup", "login", "shell-<user id>"), else
// "startup". Without the variable nothing is installed.
void reportPagesIfAsked(QWidget* window);

}  // namespace tambelio
