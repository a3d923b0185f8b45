#include "core/sync_config.h"

#include <QRegularExpression>

namespace tambelio {

bool SyncConfig::isValid() const {
    // Anchored as a whole: a bare "$" would also accept a final line break.
    static const QRegularExpression repoForm(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_.-]+/[A-Za-z0-9_.-]+")));
    return repoForm.match(repo).hasMatch() && token.size() > 20;
}

}  // namespace tambelio
