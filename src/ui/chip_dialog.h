#pragma once

#include <QCoroTask>
#include <QStringList>
#include <optional>

class QWidget;

namespace tambelio {

// Opens a dialog over `anchor`'s column holding one choice chip per entry of `choices`, in
// rows of four; the chip of `current` shows selected. Tapping a chip (or Enter on it) closes the
// dialog with that choice; closing it any other way gives none. Each chip's key is `keyPrefix`
// followed by its choice.
QCoro::Task<std::optional<QString>> pickChoice(QWidget* anchor, const QString& title,
                                               const QStringList& choices, const QString& current,
                                               const QString& keyPrefix);

}  // namespace tambelio
