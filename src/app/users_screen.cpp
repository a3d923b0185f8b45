/*
 * Lists the accounts and lets one be created, deactivated or given a new PIN. The store is the
 * reference: load() reads every account from it and showUsers() rebuilds all the cards, at first
 * display and again after a creation or a deactivation. Creating an account and changing a PIN are
 * coroutines that wait for a dialog or a page, started detached from button and menu signals. The
 * creation form checks little itself; the authentication service accepts or refuses the input
 * while the dialog is still open.
 */
#include "app/users_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

#include "app/change_pin_screen.h"
#include "core/app_controller.h"
#include "core/auth.h"
#include "core/error_hooks.h"
#include "core/errors.h"
#include "core/park_store.h"
#include "core/text_format.h"
#include "ui/animation.h"
#include "ui/card_frame.h"
#include "ui/column_scroll.h"
#include "ui/elided_label.h"
#include "ui/empty_state.h"
#include "ui/first_capital.h"
#include "ui/floating_button.h"
#include "ui/icons.h"
#include "ui/initial_badge.h"
#include "ui/list_states.h"
#include "ui/message_bar.h"
#include "ui/overlay.h"
#include "ui/overlay_dialog.h"
#include "ui/page_navigator.h"
#include "ui/segmented_choice.h"
#include "ui/tambelio_theme.h"
#include "ui/text_style.h"
#include "ui/title_bar.h"

namespace tambelio {

namespace {

const QString kKeepAnAdmin = QStringLiteral("Il faut garder au moins un administrateur.");

// The creation dialog's fields; the dialog owns them, the flow reads them when it closes.
struct NewAccountForm {
    // Parent of the four other widgets, so they live exactly as long as it does. Copies of this
    // struct share the same widgets.
    QWidget* body;
    QLineEdit* name;
    QLineEdit* pin;
    SegmentedChoice* role;
    QLabel* error;
};

// The body is created without a parent; the caller has to hand it to a dialog, which then owns it.
NewAccountForm newAccountForm() {
    NewAccountForm form{};
    form.body = new QWidget;
    form.body->setObjectName(QStringLiteral("new-account"));

    form.name = new QLineEdit(form.body);
    form.name->setObjectName(QStringLiteral("user-name"));
    form.name->setPlaceholderText(QStringLiteral("Nom"));
    form.name->setAccessibleName(QStringLiteral("Nom"));
    capitaliseFirstLetter(form.name);

    form.pin = new QLineEdit(form.body);
    form.pin->setObjectName(QStringLiteral("user-pin"));
    form.pin->setPlaceholderText(QStringLiteral("Code PIN (4 chiffres)"));
    form.pin->setAccessibleName(QStringLiteral("Code PIN"));
    form.pin->setEchoMode(QLineEdit::Password);
    form.pin->setProperty("secret", true);
    // This caps the length and the validator limits the characters to digits, but neither demands
    // four of them. A PIN such as "12" can still be submitted and is left for the service to
    // judge.
    form.pin->setMaxLength(4);
    form.pin->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhHiddenText);
    form.pin->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), form.pin));

    // The order matters: index 0 is the guard and index 1 the administrator, and add() tests for
    // 1.
    form.role = new SegmentedChoice({QStringLiteral("Gardien"), QStringLiteral("Admin")},
                                    {QStringLiteral("role-gardien"), QStringLiteral("role-admin")},
                                    form.body);
    form.role->setObjectName(QStringLiteral("user-role"));
    // A new account is a guard unless the administrator role is picked.
    form.role->setChosen(0);
    QObject::connect(form.role, &SegmentedChoice::segmentClicked, form.role,
                     [role = form.role](int index) { role->setChosen(index); });

    form.error = new QLabel(form.body);
    form.error->setObjectName(QStringLiteral("user-error"));
    form.error->setWordWrap(true);
    setTextStyle(form.error, 13, QFont::DemiBold, QColor::fromRgb(colors::kDangerText));
    form.error->hide();

    // Enter moves from the name to the PIN, and from the PIN it creates.
    QObject::connect(form.name, &QLineEdit::returnPressed, form.pin,
                     [pin = form.pin] { pin->setFocus(Qt::TabFocusReason); });
    // The dialog does not exist yet when the form is built, so it is looked up when Enter is
    // pressed. Clicking its button, rather than creating the account here, sends Enter through the
    // same check as the mouse.
    QObject::connect(form.pin, &QLineEdit::returnPressed, form.pin, [pin = form.pin] {
        if (Overlay* overlay = Overlay::of(pin)) {
            if (auto* dialog = qobject_cast<OverlayDialog*>(overlay)) {
                if (QPushButton* ok = dialog->button(QStringLiteral("user-ok"))) {
                    ok->click();
                }
            }
        }
    });

    auto* layout = new QVBoxLayout(form.body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(form.name);
    layout->addWidget(form.pin);
    layout->addWidget(form.role);
    layout->addWidget(form.error);
    return form;
}

}  // namespace

UsersScreen::UsersScreen(AppController& controller, QWidget* parent)
    : Page(parent), m_controller(controller) {
    setObjectName(QStringLiteral("users-screen"));

    auto* bar = new TitleBar(QStringLiteral("Comptes"), this);

    auto* content = new QWidget;
    m_cards = new QVBoxLayout(content);
    // The bottom margin lets the last card scroll clear of the floating button.
    m_cards->setContentsMargins(16, 8, 16, FloatingButton::kClearance);
    m_cards->setSpacing(10);
    // Keeps a short list at the top. It must remain the last item: showUsers() clears everything
    // before it and inserts the cards ahead of it.
    m_cards->addStretch(1);
    m_scroll = columnScroll(content, this);
    m_states = new ListStates(m_scroll, QStringLiteral("accounts"));
    // The loading state holds until load() has read the accounts.
    m_states->setLoading(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(m_scroll, 1);

    // Left out of the layout on purpose, so that it floats above the list.
    m_add = new FloatingButton(icons::kPersonAdd, QStringLiteral("Ajouter"),
                               QStringLiteral("add-user"), this);
    connect(m_add, &QPushButton::clicked, this, guarded([this] { detach(add()); }));
}

UsersScreen::~UsersScreen() = default;

// A widget gets this event each time it is shown; the flag limits the automatic load to the first
// time.
void UsersScreen::showEvent(QShowEvent* event) {
    Page::showEvent(event);
    if (!m_loadAsked) {
        // Once the first frame with its spinner is out.
        m_loadAsked = true;
        QTimer::singleShot(0, this, guarded([this] { load(); }));
    }
}

void UsersScreen::load() {
    m_users = m_controller.store().users();
    m_states->setLoading(false);
    showUsers();
}

// Needs m_users to be filled, which load() does just before calling it.
void UsersScreen::showUsers() {
    // Everything but the closing stretch goes.
    while (m_cards->count() > 1) {
        QLayoutItem* item = m_cards->takeAt(0);
        if (QWidget* card = item->widget()) {
            // Deletion waits for the event loop, so the old card is hidden now or it would show
            // among the new ones.
            card->hide();
            card->deleteLater();
        }
        // takeAt() hands over the layout item, which is separate from the widget it held and has
        // to be deleted as well.
        delete item;
    }
    int position = 0;
    // With three accounts the cards go in at 0, 1 and 2 and the stretch ends up at 3. The same
    // number is passed to the entrance animation as the card's rank.
    for (const AppUser& user : *m_users) {
        QWidget* card = userCard(user);
        m_cards->insertWidget(position, card);
        // A layout shows a newly added child only on a later turn of the event loop; this makes
        // the card visible before its entrance starts.
        card->show();
        entrance(card, position++);
    }
}

// The card is returned without a parent and gets one when it is inserted into the list. The menu
// and the labels belong to the card and disappear with it.
QWidget* UsersScreen::userCard(const AppUser& user) {
    QFrame* card = cardFrame();
    card->setObjectName(QStringLiteral("account-") + user.name);
    card->setProperty("userId", user.id);

    auto* name = new ElidedLabel(user.name, card);
    name->setObjectName(QStringLiteral("account-name"));
    setTextStyle(name, 15, QFont::Bold, QColor::fromRgb(colors::kInk));
    auto* role = new QLabel(label(user.role), card);
    role->setObjectName(QStringLiteral("account-role"));
    setTextStyle(role, 13, QFont::Normal, QColor::fromRgb(colors::kNeutralText));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(name);
    texts->addWidget(role);

    auto* more = makeIconButton(icons::kMoreVert, QStringLiteral("Options ") + ofName(user.name),
                                QStringLiteral("account-more"), card);
    auto* menu = new QMenu(card);
    menu->setObjectName(QStringLiteral("account-actions"));
    QAction* pin = menu->addAction(QStringLiteral("Changer le PIN"));
    pin->setObjectName(QStringLiteral("account-change-pin"));
    QAction* off = menu->addAction(QStringLiteral("Désactiver"));
    off->setObjectName(QStringLiteral("account-deactivate"));
    // The account is captured by value, because a reload replaces m_users while this card and its
    // menu may still exist.
    connect(pin, &QAction::triggered, this, guarded([this, user] { detach(changePin(user)); }));
    // Queued: the card holding the menu goes with the list this rebuilds.
    connect(off, &QAction::triggered, this, guarded([this, user] { remove(user); }),
            Qt::QueuedConnection);
    // Lines up the right edge of the menu with that of the button, just below it. If the button's
    // lower right corner is at x = 360 and the menu is 180 wide, the menu opens at x = 180.
    connect(more, &QToolButton::clicked, menu, [more, menu] {
        const QSize size = menu->sizeHint();
        menu->popup(more->mapToGlobal(QPoint(more->width(), more->height())) -
                    QPoint(size.width(), 0));
    });

    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(14, 12, 6, 12);
    row->setSpacing(12);
    row->addWidget(new InitialBadge(user, InitialBadge::Surface::light, card));
    row->addLayout(texts, 1);
    row->addWidget(more, 0, Qt::AlignVCenter);
    return card;
}

void UsersScreen::remove(const AppUser& user) {
    // The stored accounts decide, not this list: another screen may have changed them since.
    if (!m_controller.store().deleteUserKeepingAnAdmin(user.id)) {
        showMessage(this, kKeepAnAdmin, MessageKind::failure);
    }
    // Reloads after a refusal too, as the list on screen may be out of date.
    load();
}

// The form's widgets may be gone once the dialog has closed, so they are read inside the create
// callback and not after the wait.
QCoro::Task<void> UsersScreen::add() {
    const NewAccountForm form = newAccountForm();
    AuthService& auth = m_controller.auth();
    // The dialog stays open on bad input, with what was typed and the service's reason.
    auto create = [&auth, form] {
        try {
            // Index 1 is the administrator segment of the form.
            auth.createUser(form.name->text(), form.pin->text(),
                            form.role->chosen() == 1 ? UserRole::admin : UserRole::gardien);
        } catch (const UserError& refused) {
            // Only a UserError is turned into text in the form; other exceptions leave the
            // callback.
            form.error->setText(refused.message());
            form.error->show();
            return false;
        }
        return true;
    };
    // Only "Créer" carries the callback, so "Annuler" closes the dialog without looking at the
    // fields.
    const QList<DialogAction> actions{
        {QStringLiteral("Annuler"), QStringLiteral("user-cancel"), QStringLiteral("text")},
        {QStringLiteral("Créer"), QStringLiteral("user-ok"), QStringLiteral("amber"), create}};
    // The screen can be destroyed while the dialog is open.
    const QPointer<UsersScreen> self(this);
    const QString key =
        co_await showDialog(this, QStringLiteral("Nouveau compte"), form.body, actions);
    // The key names the button that closed the dialog. Since a refused input keeps it open,
    // "user-ok" means that the account was created and the list needs it.
    if (self && key == u"user-ok") {
        load();
    }
}

// The account is taken by value so that the coroutine keeps its own copy during the wait. No
// reload follows: the cards show the name and the role, which a new PIN leaves as they are.
QCoro::Task<void> UsersScreen::changePin(AppUser user) {
    QCoro::Task<QVariant> shown = pushPage(this, new ChangePinScreen(m_controller, user));
    co_await std::move(shown);
}

}  // namespace tambelio
