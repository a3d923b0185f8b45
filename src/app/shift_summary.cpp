/*
 * Ends a session: signOut logs the user out and, for a guard, shows what was recorded since
 * sign-in. It copies the user and the sign-in time, has the takings worked out, finds the widget
 * that will carry the sheet, and only then logs out, because the summary is built from these
 * values once the session is closed. ShiftSummary is a plain view over them: it formats the
 * figures and answers its button by closing the overlay around it.
 */
#include "app/shift_summary.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/app_controller.h"
#include "core/auth.h"
#include "core/error_hooks.h"
#include "core/errors.h"
#include "core/text_format.h"
#include "ui/bottom_sheet.h"
#include "ui/card_frame.h"
#include "ui/icons.h"
#include "ui/initial_badge.h"
#include "ui/message_bar.h"
#include "ui/overlay.h"
#include "ui/tambelio_theme.h"
#include "ui/text_style.h"

namespace tambelio {

namespace {

// Serves both as the button's object name and as the result the sheet is closed with.
constexpr char kFinish[] = "shift-finish";

// Zero stays singular, as French has it: 0 gives "0 sortie", 1 gives "1 sortie", 2 gives "2
// sorties".
QString exitCount(std::int64_t count) {
    return QString::number(count) +
           (count >= 2 ? QStringLiteral(" sorties") : QStringLiteral(" sortie"));
}

// A figure of the card: its name on the left, the value on the right.
void addFigure(QVBoxLayout* rows, const QString& name, const QString& value, const QString& key) {
    // The labels take the widget that the layout is installed on as parent, so rows must already
    // belong to the card when this is called.
    QWidget* card = rows->parentWidget();
    auto* line = new QHBoxLayout;
    // The stretch of 1 gives the name all the spare width, which pushes the value to the right
    // edge.
    line->addWidget(styledLabel(name, 15, QFont::Medium, QColor::fromRgb(colors::kInkSoft), card),
                    1);
    line->addWidget(styledLabel(value, 17, QFont::Bold, QColor::fromRgb(colors::kInk), card, key));
    rows->addLayout(line);
}

}  // namespace

// The three parts go through a single arg() call, so a "%1" inside the currency text would not be
// taken for a placeholder. The no-break space keeps the colon on the same line as "service".
QString shiftLine(const GuardTakings& takings, const QString& currency) {
    return QStringLiteral("Votre service\u00A0: %1 · %2 · %3")
        .arg(formatEntryCount(takings.entries), exitCount(takings.exits),
             formatMoney(takings.amount, currency));
}

// The figures become label text here, once. Nothing refreshes them later, so takings must be
// complete before the call.
ShiftSummary::ShiftSummary(const AppUser& user, const LocalDateTime& since,
                           const GuardTakings& takings, const QString& currency, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("shift-summary"));
    auto* header = new QHBoxLayout;
    header->setSpacing(14);
    header->addWidget(new InitialBadge(user, InitialBadge::Surface::light, this), 0,
                      Qt::AlignVCenter);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    names->addWidget(styledLabel(QStringLiteral("Fin de service"), 20, QFont::ExtraBold,
                                 QColor::fromRgb(colors::kInk), this,
                                 QStringLiteral("shift-title")));
    names->addWidget(styledLabel(user.name + QStringLiteral(" · depuis ") + formatTime(since), 14,
                                 QFont::Medium, QColor::fromRgb(colors::kNeutralText), this,
                                 QStringLiteral("shift-since")));
    header->addLayout(names, 1);

    QLabel* line = styledLabel(shiftLine(takings, currency), 16, QFont::DemiBold,
                               QColor::fromRgb(colors::kInk), this, QStringLiteral("shift-line"));
    // With a large amount the sentence breaks onto a second line instead of forcing the sheet
    // wider.
    line->setWordWrap(true);

    QFrame* card = cardFrame(this);
    card->setObjectName(QStringLiteral("shift-figures"));
    auto* rows = new QVBoxLayout(card);
    rows->setContentsMargins(16, 14, 16, 14);
    rows->setSpacing(10);
    addFigure(rows, QStringLiteral("Entrées enregistrées"), QString::number(takings.entries),
              QStringLiteral("shift-entries"));
    addFigure(rows, QStringLiteral("Sorties validées"), QString::number(takings.exits),
              QStringLiteral("shift-exits"));
    rows->addWidget(divider(card));
    addFigure(rows, QStringLiteral("Montant des entrées"), formatMoney(takings.amount, currency),
              QStringLiteral("shift-amount"));

    auto* finish = new QPushButton(QStringLiteral("Terminer"), this);
    finish->setObjectName(QString::fromLatin1(kFinish));
    finish->setIcon(glyphIcon(icons::kLogout, Qt::white));
    finish->setIconSize(QSize(20, 20));
    finish->setMinimumHeight(52);
    finish->setCursor(Qt::PointingHandCursor);
    // The overlay is looked up at click time because the summary is built before a sheet holds it.
    // Outside an overlay the click does nothing.
    connect(finish, &QPushButton::clicked, this, guarded([this] {
                if (Overlay* sheet = Overlay::of(this)) {
                    sheet->close(QString::fromLatin1(kFinish));
                }
            }));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->setSpacing(16);
    layout->addLayout(header);
    layout->addWidget(line);
    layout->addWidget(card);
    layout->addWidget(finish);
    // Focus given to the summary as a whole lands on "Terminer".
    setFocusProxy(finish);
}

// The one suspension point is the wait for the sheet at the end, so the user is already logged out
// when the caller gets the task back. Neither anchor nor controller is used after that wait.
QCoro::Task<void> signOut(QWidget* anchor, AppController& controller) {
    AuthService& auth = controller.auth();
    // Local copies, still valid after logout() has ended the session they describe.
    const std::optional<AppUser> user = auth.currentUser();
    const std::optional<LocalDateTime> since = auth.signedInAt();
    ParkSessionStore* sessions = controller.sessions();
    // A summary needs a guard, a sign-in time and a session store. When one is lacking, the user
    // is simply logged out. This test also guards the dereferences below.
    if (!user || user->role != UserRole::gardien || !since || sessions == nullptr) {
        auth.logout();
        co_return;
    }
    GuardTakings takings;
    try {
        takings = shiftTakings(*sessions, user->name, *since);
    } catch (const std::exception& error) {
        // The figures are a courtesy: the guard can still hand over.
        showMessage(anchor, errorText(error), MessageKind::failure);
        auth.logout();
        co_return;
    }
    const QString currency = controller.activeParking()->toSettings().currency;
    // Signed out before anything is shown: whoever comes to the desk next finds the sign-in
    // screen, whatever becomes of the summary. It is read over that screen, in the column,
    // which outlives the page the guard left.
    const QPointer<QWidget> column = overlayHostFor(anchor);
    auth.logout();
    // Logging out may tear down widgets, and the QPointer turns null if the column was among them.
    // The sign-out then stands without a summary.
    if (!column) {
        co_return;
    }
    auto sheet = showBottomSheet(column, new ShiftSummary(*user, *since, takings, currency));
    co_await std::move(sheet);
}

}  // namespace tambelio
