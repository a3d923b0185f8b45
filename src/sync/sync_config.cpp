#include "sync/sync_config.h"

#include <QRegularExpression>

namespace tambelio {

bool SyncConfig::isValid() const {
    // \w is ASCII here (no Unicode properties); anchored whole, since a bare "$" would also
    // accept a final line break.
    static const QRegularExpression repoPattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[\\w.-]+/[\\w.-]+")));
    return repoPattern.match(repo).hasMatch() && token.size() > 20;
}

}  // namespace tambelio
