#pragma once

#include <QWidget>
#include <vector>

#include "core/guard_takings.h"

namespace tambelio {

// The stays each user recorded over a period, largest amount first: the name, "N entrées" and
// the amount. "Pas encore d'entrées" when nobody recorded any.
class GuardSplit : public QWidget {
    Q_OBJECT
public:
    explicit GuardSplit(const std::vector<GuardTakings>& lines, QWidget* parent = nullptr);
};

}  // namespace tambelio
