/*
 * Builds the page that links the installation to a repository, tries the link with a real push, or
 * removes it. The constructor lays out the widgets, fills the fields from the SyncPort and
 * subscribes to its updates. The buttons and the Return key start save() and disable(), coroutines
 * that wait on the service and then report through setMessage() and refresh(). refresh() derives
 * what can be clicked and seen from m_saving, m_message and the service's state, so those must be
 * set before it is called.
 */
#include "sync/sync_settings_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/app_controller.h"
#include "core/error_hooks.h"
#include "core/errors.h"
#include "core/sync_port.h"
#include "core/text_format.h"
#include "sync/remote_figures.h"
#include "sync/sync_config_store.h"
#include "ui/busy_button.h"
#include "ui/card_frame.h"
#include "ui/column_scroll.h"
#include "ui/icons.h"
#include "ui/section_label.h"
#include "ui/spinner.h"
#include "ui/tambelio_theme.h"
#include "ui/text_style.h"
#include "ui/title_bar.h"

namespace tambelio {

namespace {

const QString kExplanation = QStringLiteral(
    "Chaque téléphone publie ses entrées dans un dépôt GitHub PRIVÉ, toutes les 10 minutes et "
    "après chaque entrée. Le propriétaire voit alors tous ses parkings à distance.\n"
    "\n"
    "1. Créez un dépôt privé (ex. tambelio-data).\n"
    "2. Créez un jeton «\u00A0Fine-grained\u00A0» limité à ce dépôt, permission "
    "«\u00A0Contents\u00A0: Read and "
    "write\u00A0».\n"
    "3. Saisissez-les ci-dessous sur chaque téléphone.");

// Qt hands the focus of a widget being disabled or hidden to the next one in the tab chain,
// which would light up a ring after a click: the page takes it instead.
void keepFocusOff(QWidget* page, QWidget* widget) {
    // Must be called before the widget is disabled or hidden: afterwards Qt has already moved the
    // focus on, and this test would find nothing to do.
    if (widget->hasFocus()) {
        page->setFocus(Qt::OtherFocusReason);
    }
}

// The field is created without a parent; the layout it is placed in gives it one, and with it an
// owner.
QLineEdit* field(const QString& key, const QString& hint, const QString& name) {
    auto* edit = new QLineEdit;
    edit->setObjectName(key);
    edit->setPlaceholderText(hint);
    edit->setAccessibleName(name);
    // Typed exactly as GitHub shows them: no capitals, corrections or suggestions.
    edit->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText |
                              Qt::ImhPreferLatin);
    return edit;
}

}  // namespace

SyncSettingsScreen::SyncSettingsScreen(AppController& controller, QWidget* parent)
    : Page(parent), m_controller(controller) {
    setObjectName(QStringLiteral("sync-settings"));
    // Without this attribute a custom QWidget subclass does not paint the background that a style
    // sheet gives it.
    setAttribute(Qt::WA_StyledBackground, true);
    setProperty("page", true);
    // A click on the bare page takes the focus out of a field, while the Tab key passes the page
    // by.
    setFocusPolicy(Qt::ClickFocus);

    auto* bar = new TitleBar(QStringLiteral("Synchronisation GitHub"), this);

    m_repo = field(QStringLiteral("sync-repo"), QStringLiteral("bastiden/tambelio-data"),
                   QStringLiteral("Dépôt"));
    m_token = field(QStringLiteral("sync-token"), QStringLiteral("github_pat_…"),
                    QStringLiteral("Jeton d'accès"));
    m_token->setEchoMode(QLineEdit::Password);
    // The theme masks it with "•".
    m_token->setProperty("secret", true);
    // setInputMethodHints replaces the whole set, so the hints already present, field()'s among
    // them, are read back and kept.
    m_token->setInputMethodHints(m_token->inputMethodHints() | Qt::ImhSensitiveData |
                                 Qt::ImhHiddenText);
    // Return walks through the form: from the repository to the token, and from the token into the
    // same save() as the button.
    connect(m_repo, &QLineEdit::returnPressed, this, [this] { m_token->setFocus(); });
    connect(m_token, &QLineEdit::returnPressed, this, guarded([this] { detach(save()); }));

    m_messageLabel = new QLabel;
    m_messageLabel->setObjectName(QStringLiteral("sync-message"));
    m_messageLabel->setWordWrap(true);
    // Styled before the style sheet polishes it: a palette set between that polish and the
    // page's move into the navigator would be dropped. A message shown on opening is red.
    setTextStyle(m_messageLabel, 14, QFont::Bold, QColor::fromRgb(colors::kDangerText));

    m_disable = new QPushButton(QStringLiteral("Désactiver la synchronisation"));
    m_disable->setObjectName(QStringLiteral("sync-disable"));
    m_disable->setProperty("variant", QStringLiteral("text"));
    m_disable->setCursor(Qt::PointingHandCursor);
    connect(m_disable, &QPushButton::clicked, this, guarded([this] { detach(disable()); }));

    m_status = new QLabel;
    m_status->setObjectName(QStringLiteral("sync-status"));
    m_status->setAlignment(Qt::AlignCenter);
    m_status->setWordWrap(true);
    setTextStyle(m_status, 13, QFont::Normal, QColor::fromRgb(colors::kNeutralText));

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 8, 16, 24);
    column->setSpacing(0);
    column->addWidget(buildExplanation());
    column->addSpacing(24);
    addTitledSection(column, QStringLiteral("Dépôt"), m_repo);
    column->addSpacing(20);
    addTitledSection(column, QStringLiteral("Jeton d'accès"), m_token);
    column->addSpacing(20);
    column->addWidget(m_messageLabel);
    column->addSpacing(12);
    column->addWidget(buildSaveButton());
    column->addSpacing(8);
    column->addWidget(m_disable, 0, Qt::AlignHCenter);
    column->addSpacing(12);
    column->addWidget(m_status);
    // Takes up the spare height, so that the sections stay together at the top of a tall window.
    column->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(columnScroll(content, this), 1);

    SyncPort& sync = m_controller.sync();
    // Three openings are possible: a usable configuration fills both fields; an unreadable token
    // fills only the repository and says why, leaving just the token to retype; anything else
    // leaves both empty.
    const StoredSyncConfig stored = sync.storedConfig();
    if (const std::optional<SyncConfig> config = sync.config()) {
        m_repo->setText(config->repo);
        m_token->setText(config->token);
    } else if (stored.status == StoredSyncConfig::Status::tokenUnreadable) {
        m_repo->setText(stored.repo);
        setMessage(unreadableTokenMessage(), false);
    }
    connect(&sync, &SyncPort::updated, this, guarded([this] { refresh(); }));
    // The signal only tells of later changes, so the first state has to be drawn here, once all
    // the widgets exist.
    refresh();
}

QWidget* SyncSettingsScreen::buildExplanation() {
    QFrame* card = cardFrame();
    card->setObjectName(QStringLiteral("sync-explanation"));
    auto* text = new QLabel(kExplanation, card);
    text->setObjectName(QStringLiteral("sync-explanation-text"));
    text->setWordWrap(true);
    setTextStyle(text, 14, QFont::Normal, QColor::fromRgb(colors::kInkSoft));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->addWidget(text);
    return card;
}

QWidget* SyncSettingsScreen::buildSaveButton() {
    // Icon and text are children, so that the icon can give way to a spinner.
    m_save = new QPushButton;
    // Its icon and text are white, as a filled button's own text.
    m_save->setProperty("labels", QStringLiteral("white"));
    const QString text = QStringLiteral("Tester et synchroniser");
    const BusyButtonParts parts =
        fillBusyButton(m_save, QStringLiteral("sync-save"), text, icons::kCloudUpload, Qt::white);
    m_saveIcon = parts.icon;
    m_saveSpinner = parts.spinner;
    connect(m_save, &QPushButton::clicked, this, guarded([this] { detach(save()); }));
    return m_save;
}

// The text is kept in m_message as well as in the label because refresh() decides from it whether
// the label shows; an empty message hides the label.
void SyncSettingsScreen::setMessage(const QString& message, bool success) {
    m_message = message;
    m_success = success;
    m_messageLabel->setText(message);
    // The state colours darkened for text, as everywhere in the look.
    setTextColor(m_messageLabel,
                 QColor::fromRgb(success ? colors::kSuccessText : colors::kDangerText));
    m_messageLabel->setVisible(!message.isEmpty());
}

void SyncSettingsScreen::refresh() {
    const SyncPort& sync = m_controller.sync();
    const bool on = sync.state() != SyncState::off;

    if (m_saving) {
        keepFocusOff(this, m_save);
    }
    m_save->setEnabled(!m_saving);
    m_saveIcon->setVisible(!m_saving);
    m_saveSpinner->setVisible(m_saving);

    // Either case takes the button out of use: it is hidden while the synchronisation is off and
    // disabled during a save.
    if (!on || m_saving) {
        keepFocusOff(this, m_disable);
    }
    m_disable->setVisible(on);
    m_disable->setEnabled(!m_saving);

    QString status = QStringLiteral("Non configurée");
    if (on) {
        status = QStringLiteral("Dernière synchronisation\u00A0: ") +
                 ago(sync.lastSync(), m_controller.clock()());
        // An error is added below the last synchronisation, not in place of it: the status then
        // has two lines, the age first and the cause second.
        if (sync.lastError()) {
            status += u'\n' + *sync.lastError();
        }
    }
    m_status->setText(status);
    m_messageLabel->setVisible(!m_message.isEmpty());
}

QCoro::Task<void> SyncSettingsScreen::save() {
    // The flag is tested and set before the first wait, so a second click or Return during a save
    // ends here.
    if (m_saving) {
        co_return;
    }
    m_saving = true;
    setMessage({}, m_success);
    refresh();
    SyncPort& sync = m_controller.sync();
    // The page may be destroyed during either wait; this pointer then becomes null. The service is
    // held in a local reference for the same reason: the second call must not go through the
    // page's members.
    const QPointer<SyncSettingsScreen> self(this);
    std::optional<QString> failure;
    try {
        // Blanks around a pasted value are dropped: " owner/repo " is tested and stored as
        // "owner/repo".
        const SyncConfig config{m_repo->text().trimmed(), m_token->text().trimmed()};
        if (!config.isValid()) {
            // Thrown inside the try, so that invalid input is reported like any other failure,
            // before anything is stored or sent.
            throw SyncException(QStringLiteral(
                "Indiquez «\u00A0propriétaire/dépôt\u00A0» et un jeton GitHub complet."));
        }
        // Stored first, because the push takes its repository and token from the service, not from
        // these fields. If the push then fails, the stored values are not withdrawn here.
        co_await sync.saveConfig(config);
        co_await sync.pushAll();
    } catch (const std::exception& error) {
        // Only the text is noted: showing it touches the page, which has to wait for the check
        // below.
        failure = errorText(error);
    }
    if (!self) {
        co_return;
    }
    // Cleared before refresh(), which would otherwise leave the buttons disabled and the spinner
    // showing.
    m_saving = false;
    if (failure) {
        setMessage(*failure, false);
    } else {
        setMessage(QStringLiteral("Connexion réussie, données publiées."), true);
    }
    refresh();
}

QCoro::Task<void> SyncSettingsScreen::disable() {
    // A save under way is not interrupted: its configuration would be removed between storing and
    // publishing.
    if (m_saving) {
        co_return;
    }
    const QPointer<SyncSettingsScreen> self(this);
    co_await m_controller.sync().saveConfig(std::nullopt);
    if (!self) {
        co_return;
    }
    // The fields are emptied only once the service has finished removing the configuration; until
    // then they keep what was typed.
    m_repo->clear();
    m_token->clear();
    setMessage(QStringLiteral("Synchronisation désactivée."), m_success);
    refresh();
}

}  // namespace tambelio
