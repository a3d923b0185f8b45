#include "sync/sync_config.h"

#include <QRegularExpression>

namespace tambelio {

bool SyncConfig::isValid() const {
    static const QRegularExpression repoForm(QStringLiteral("^[A-Za-z0-9_.-]+/[A-Za-z0-9_.-]+$"));
    return repoForm.match(repo).hasMatch() && token.size() > 20;
}

}  // namespace tambelio
