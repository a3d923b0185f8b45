#pragma once

#include <QCoroTask>
#include <QWidget>

#include "core/guard_takings.h"
#include "core/local_date_time.h"
#include "core/models.h"

namespace tambelio {

class AppController;

// "Votre service : 37 entrées · 12 sorties · 21 500 FCFA".
QString shiftLine(const GuardTakings& takings, const QString& currency);

// What a guard did since signing in, with "Terminer" to close it.
class ShiftSummary : public QWidget {
    Q_OBJECT
public:
    ShiftSummary(const AppUser& user, const LocalDateTime& since, const GuardTakings& takings,
                 const QString& currency, QWidget* parent = nullptr);
};

// Signs the current user out at once. A guard then reads the summary of the shift over the
// sign-in screen, closed with "Terminer" (or Escape, or a tap outside).
QCoro::Task<void> signOut(QWidget* anchor, AppController& controller);

}  // namespace tambelio
