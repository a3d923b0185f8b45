/*
 * Signs a user in through two steps that share one area: a list of name tiles, then a PIN pad.
 * select and backToList swap the steps and keep m_selectedUser in line with them, so an empty
 * m_selectedUser means the list is up. The pad hands its digits to submitPin, which asks the
 * controller's auth service; showPinState draws the outcome, reading the lock-out from that
 * service at each call and arming m_lockTick while it lasts. The controller's signals go to
 * rebuild, which renews the title and, when the stored users differ, the tiles.
 */
#include "app/login_screen.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <cmath>

#include "app/startup_screen.h"
#include "core/app_controller.h"
#include "core/auth.h"
#include "core/error_hooks.h"
#include "core/park_store.h"
#include "ui/animation.h"
#include "ui/column_scroll.h"
#include "ui/cross_fade.h"
#include "ui/elided_label.h"
#include "ui/icons.h"
#include "ui/initial_badge.h"
#include "ui/pin_pad.h"
#include "ui/pressable_scale.h"
#include "ui/tambelio_theme.h"
#include "ui/title_bar.h"

namespace tambelio {

namespace {

constexpr int kColumnWidth = 380;
constexpr int kStepFadeMs = 250;

QWidget* userTileFace(const AppUser& user) {
    auto* face = new QWidget;
    face->setObjectName(QStringLiteral("user-tile"));
    face->setAttribute(Qt::WA_StyledBackground, true);
    auto* name = new ElidedLabel(user.name, face);
    name->setObjectName(QStringLiteral("user-name"));
    auto* role = new QLabel(label(user.role), face);
    role->setObjectName(QStringLiteral("user-role"));
    auto* text = new QVBoxLayout;
    text->setSpacing(0);
    text->addWidget(name);
    text->addWidget(role);
    auto* arrow = new QLabel(glyph(icons::kChevronRight), face);
    arrow->setObjectName(QStringLiteral("user-arrow"));
    arrow->setFont(iconFont(22));
    auto* row = new QHBoxLayout(face);
    row->setContentsMargins(14, 10, 10, 10);
    row->setSpacing(12);
    row->addWidget(new InitialBadge(user, InitialBadge::Surface::dark, face));
    row->addLayout(text, 1);
    row->addWidget(arrow);
    return face;
}

}  // namespace

LoginScreen::LoginScreen(AppController& controller, QWidget* parent)
    : QWidget(parent), m_controller(controller) {
    setObjectName(QStringLiteral("login-screen"));
    setProperty("onGradient", true);

    auto* column = new QWidget;
    column->setObjectName(QStringLiteral("login-column"));
    column->setMaximumWidth(kColumnWidth);
    m_logo = new LogoPop(72, column);
    m_logo->setObjectName(QStringLiteral("login-logo"));
    m_title = new QLabel(column);
    m_title->setObjectName(QStringLiteral("login-title"));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);

    m_steps = new QWidget(column);
    auto* stepsLayout = new QVBoxLayout(m_steps);
    stepsLayout->setContentsMargins(0, 0, 0, 0);

    m_list = new QWidget(m_steps);
    m_list->setObjectName(QStringLiteral("users"));
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(10);
    stepsLayout->addWidget(m_list);

    m_pinStep = new QWidget(m_steps);
    m_pinStep->setObjectName(QStringLiteral("pin"));
    auto* back = makeIconButton(icons::kArrowBack, QStringLiteral("Retour"),
                                QStringLiteral("login-back"), m_pinStep);
    back->setProperty("onDark", true);
    connect(back, &QToolButton::clicked, this, guarded([this] { backToList(); }));
    m_pinName = new ElidedLabel(QString(), m_pinStep);
    m_pinName->setObjectName(QStringLiteral("pin-user"));
    auto* header = new QHBoxLayout;
    header->addWidget(back);
    header->addWidget(m_pinName, 1);
    header->addSpacing(40);
    m_pad = new PinPad([this](QString digits) { return submitPin(std::move(digits)); }, m_pinStep);
    connect(m_pad, &PinPad::answered, this, guarded([this] { showPinState(); }));
    // A new try makes the last error stale.
    connect(m_pad, &PinPad::digitTyped, this, guarded([this] {
                m_pinError.reset();
                showPinState();
            }));
    // One shot at a time: showPinState works out each wait anew and starts the timer again, so the
    // ticks follow the time really left and end with the lock.
    m_lockTick.setSingleShot(true);
    connect(&m_lockTick, &QTimer::timeout, this, guarded([this] { showPinState(); }));
    auto* pinLayout = new QVBoxLayout(m_pinStep);
    pinLayout->setContentsMargins(0, 0, 0, 0);
    pinLayout->setSpacing(14);
    pinLayout->addLayout(header);
    pinLayout->addWidget(m_pad, 0, Qt::AlignHCenter);
    m_pinStep->hide();
    stepsLayout->addWidget(m_pinStep);

    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(24, 48, 24, 32);
    columnLayout->setSpacing(14);
    columnLayout->addWidget(m_logo, 0, Qt::AlignHCenter);
    columnLayout->addWidget(m_title);
    columnLayout->addSpacing(12);
    columnLayout->addWidget(m_steps);
    columnLayout->addStretch();

    auto* content = new QWidget;
    auto* centring = new QHBoxLayout(content);
    centring->setContentsMargins(0, 0, 0, 0);
    // The column stops growing at kColumnWidth; alone in a wider row, it is centred by the layout.
    centring->addWidget(column);
    QScrollArea* scroll = columnScroll(content, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);

    // The parking's name, and the sign-in state for the lock-out message.
    connect(&m_controller, &AppController::parkingsChanged, this, guarded([this] { rebuild(); }));
    connect(&m_controller, &AppController::userChanged, this, guarded([this] { rebuild(); }));
    load();
    rebuild();
}

void LoginScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_logo->play(500);
    if (!m_selectedUser) {
        focusTile();
    }
}

void LoginScreen::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && m_selectedUser) {
        backToList();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void LoginScreen::focusTile(const QString& name) {
    const QList<PressableScale*> tiles =
        m_list->findChildren<PressableScale*>(QString(), Qt::FindDirectChildrenOnly);
    PressableScale* chosen = nullptr;
    for (PressableScale* tile : tiles) {
        // Tiles retired by showUsers remain children until the event loop deletes them. isHidden,
        // unlike isVisible, does not depend on the parents, so the current tiles count even before
        // the screen is shown.
        if (tile->isHidden()) {
            continue;
        }
        // The first tile is the fallback and a matching name replaces it: with tiles A, B and C,
        // the name B takes A, then B, while an unknown name stays on A.
        if (chosen == nullptr || tile->objectName() == QStringLiteral("user-") + name) {
            chosen = tile;
        }
    }
    if (chosen != nullptr) {
        chosen->setFocus(Qt::OtherFocusReason);
    }
}

void LoginScreen::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), brandGradient(rect()));
}

QString LoginScreen::pinMessage() const {
    if (const auto left = m_controller.auth().lockRemaining()) {
        // The count is in microseconds. With 29.4 s left it is 29,400,000, and 29 + 1 shows 30;
        // the added one keeps the last fraction of a second from reading 0.
        const auto seconds = std::chrono::duration_cast<std::chrono::microseconds>(*left).count();
        const auto shown = seconds / 1'000'000 + 1;
        return QStringLiteral("Trop d'essais\u00A0: patientez %1 s").arg(shown);
    }
    return m_pinError.value_or(QString());
}

void LoginScreen::showPinState() {
    const auto left = m_controller.auth().lockRemaining();
    // m_locked still holds the state of the previous call here, which is how the end of a lock is
    // noticed; this test must stay ahead of the assignment below.
    if (m_locked && !left) {
        // The lock is over: a fresh start, without the error that led to it.
        m_pinError.reset();
    }
    m_locked = left.has_value();
    m_pad->setEnabled(!m_locked);
    m_pad->setMessage(pinMessage());
    if (!left) {
        m_lockTick.stop();
        return;
    }
    // The number shown drops when the time left falls below its whole seconds.
    using namespace std::chrono;
    // With 29.4 s left the wait is 0.400001 s, rounded up to 401 ms; 28.999 s then remain and the
    // message goes from 30 to 29. The extra microsecond steps past the whole second, at which the
    // number would not have changed yet.
    const auto untilNext = *left % seconds(1) + microseconds(1);
    const auto wait = ceil<milliseconds>(untilNext).count();
    // The lower bound avoids a burst of very short timers: exactly 29 s left gives 1 ms, raised to
    // 50.
    m_lockTick.start(static_cast<int>(std::clamp<long long>(wait, 50, 1000)));
}

void LoginScreen::load() {
    std::vector<AppUser> users = m_controller.store().users();
    // With the same users the tiles are kept, so a controller signal neither takes the focus from
    // them nor replays their entrance.
    if (m_users && *m_users == users) {
        return;
    }
    m_users = std::move(users);
    showUsers();
}

void LoginScreen::rebuild() {
    const auto& parking = m_controller.activeParking();
    m_title->setText(parking ? parking->name : QStringLiteral("TAMBELIO"));
    load();
    showPinState();
}

void LoginScreen::showUsers() {
    while (QLayoutItem* item = m_listLayout->takeAt(0)) {
        if (item->widget() != nullptr) {
            // Hidden at once because deleteLater waits for the event loop, and the old tiles would
            // otherwise show among the new ones. Deleting the layout item below does not delete
            // its widget.
            item->widget()->hide();
            item->widget()->deleteLater();
        }
        delete item;
    }
    auto* question = new QLabel(QStringLiteral("Qui êtes-vous\u00A0?"), m_list);
    question->setObjectName(QStringLiteral("users-question"));
    m_listLayout->addWidget(question);
    question->show();
    int position = 0;
    for (const AppUser& user : *m_users) {
        auto* tile = new PressableScale(userTileFace(user), {}, m_list);
        tile->setObjectName(QStringLiteral("user-") + user.name);
        tile->setProperty("focusRadius", 16);
        // The handler holds its own copy of the user, since a later load may replace m_users.
        connect(tile, &PressableScale::tapped, this, guarded([this, user] { select(user); }));
        m_listLayout->addWidget(tile);
        // A child added to a parent already on screen starts hidden, and focusTile below would
        // skip it without this call.
        tile->show();
        entrance(tile, position++);
    }
    if (isVisible() && !m_selectedUser) {
        focusTile();
    }
}

void LoginScreen::select(const AppUser& user) {
    crossFade(m_steps, m_list, anim::duration(kStepFadeMs));
    m_selectedUser = user;
    m_pinError.reset();
    m_pinName->setText(user.name);
    m_pad->clear();
    m_list->hide();
    m_pinStep->show();
    // This comes before setFocus because it decides whether the pad is enabled, and a disabled
    // widget cannot take the focus. The lock is asked for without naming a user, so it also holds
    // after another name is picked.
    showPinState();
    m_pad->setFocus();
}

void LoginScreen::backToList() {
    crossFade(m_steps, m_pinStep, anim::duration(kStepFadeMs));
    // Read before the reset below, so that the focus can return to the tile the user came from.
    const QString name = m_selectedUser ? m_selectedUser->name : QString();
    m_selectedUser.reset();
    m_pinStep->hide();
    m_list->show();
    focusTile(name);
}

QCoro::Task<bool> LoginScreen::submitPin(QString digits) {
    if (!m_selectedUser) {
        co_return false;
    }
    const AppUser user = *m_selectedUser;
    // A correct PIN changes the signed-in user, upon which this screen is replaced. After the
    // call, members are therefore touched only when the PIN was refused and self is still set.
    const QPointer<LoginScreen> self(this);
    const bool accepted = m_controller.auth().login(user, digits);
    if (!accepted && self) {
        // If this refusal starts a lock-out, pinMessage puts the notice ahead of this text, and
        // showPinState drops the text when the lock ends.
        m_pinError = QStringLiteral("Code incorrect");
        showPinState();
    }
    co_return accepted;
}

}  // namespace tambelio
