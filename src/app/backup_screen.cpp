/*
 * Shows the state of the backups and lets the user start one, choose their folder or restore a
 * copy. The service holds the truth: its `updated` signal leads to refresh(), which writes that
 * state into the widgets, and to reload(), which fetches the copies and has showCopies() rebuild
 * their rows. Backing up, loading and restoring are coroutines started without being waited for,
 * so the page may be deleted while one is suspended; each checks a guarded pointer to the page
 * before it touches a member again. The service may be absent: the page then still builds, with
 * its actions disabled or without effect.
 */
#include "app/backup_screen.h"

#include <QDir>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "core/app_controller.h"
#include "core/error_hooks.h"
#include "core/errors.h"
#include "core/text_format.h"
#include "ui/animation.h"
#include "ui/busy_button.h"
#include "ui/card_frame.h"
#include "ui/column_scroll.h"
#include "ui/empty_state.h"
#include "ui/icons.h"
#include "ui/overlay_dialog.h"
#include "ui/section_label.h"
#include "ui/spinner.h"
#include "ui/tambelio_theme.h"
#include "ui/text_style.h"
#include "ui/title_bar.h"

namespace tambelio {

namespace {

// QProgressBar counts in whole numbers while the service reports a fraction from 0 to 1: a
// thousand steps turn 0.256 into 256.
constexpr int kProgressSteps = 1000;
// Both the key of the dialog's confirming button and the answer restore() compares with, so the
// two cannot drift apart.
const QString kConfirmKey = QStringLiteral("backup-restore-confirm");

// Qt hands the focus of a widget being disabled or hidden to the next one in the tab chain,
// which would light up a ring after a click: the page takes it instead.
void keepFocusOff(QWidget* page, QWidget* widget) {
    // Call this before disabling or hiding the widget: afterwards Qt has already moved the focus
    // and hasFocus() is false. Focus held elsewhere is left alone.
    if (widget->hasFocus()) {
        page->setFocus(Qt::OtherFocusReason);
    }
}

// A path without spaces would not wrap: a zero-width space after each separator lets it.
QString breakablePath(const QString& path) {
    // "/a/b" has two separators, so it gets two zero-width spaces and may wrap after either "/".
    // The result is text for display and no longer names the folder.
    QString native = QDir::toNativeSeparators(path);
    const QChar separator = QDir::separator();
    native.replace(separator, QString(separator) + QChar(0x200B));
    return native;
}

// formatDate() takes a date with a time; a copy is known by its day, so the value is made from
// year, month and day alone.
QString dayText(const QDate& day) {
    return formatDate(LocalDateTime::fromParts(day.year(), day.month(), day.day()));
}

}  // namespace

// Fills an empty frame, which must not have a layout yet, with an icon and a wrapping text. The
// label is returned so that the caller can change the text later, as refresh() does with the
// damage notice.
QLabel* fillDangerNotice(QFrame* banner, const QString& text) {
    banner->setProperty("notice", QStringLiteral("danger"));
    auto* icon = iconLabel(icons::kError, 24, QColor::fromRgb(colors::kDanger));
    icon->setParent(banner);
    icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    auto* label = wrapped(new QLabel(text, banner));
    setTextStyle(label, 15, QFont::Bold, QColor::fromRgb(colors::kDangerText));
    auto* row = new QHBoxLayout(banner);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(label, 1);
    return label;
}

// `controller.backups()` may give null; the code below tests the pointer before each use of the
// service.
BackupScreen::BackupScreen(AppController& controller, QWidget* parent)
    : Page(parent), m_controller(controller), m_backups(controller.backups()) {
    setObjectName(QStringLiteral("backup-settings"));
    setAttribute(Qt::WA_StyledBackground, true);
    setProperty("page", true);
    // Focusable by a click but left out of the Tab order, so the page that keepFocusOff() hands
    // the focus to is no extra stop for the keyboard.
    setFocusPolicy(Qt::ClickFocus);

    auto* bar = new TitleBar(QStringLiteral("Sauvegardes"), this);

    m_damage = new QFrame;
    m_damage->setObjectName(QStringLiteral("backup-damage"));
    // Built empty: refresh() sets the text and shows or hides the whole row according to the
    // service's damage notice.
    m_damageText = fillDangerNotice(m_damage, {});
    m_damageText->setObjectName(QStringLiteral("backup-damage-text"));
    m_damageText->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_messageLabel = wrapped(new QLabel);
    m_messageLabel->setObjectName(QStringLiteral("backup-message"));
    // Styled before the style sheet polishes it, as the other pages' messages.
    setTextStyle(m_messageLabel, 14, QFont::Bold, QColor::fromRgb(colors::kSuccessText));
    m_messageLabel->hide();

    m_progress = new QProgressBar;
    m_progress->setObjectName(QStringLiteral("backup-progress"));
    m_progress->setRange(0, kProgressSteps);
    m_progress->setTextVisible(false);
    m_progress->setAccessibleName(QStringLiteral("Progression de la sauvegarde"));
    m_progress->hide();

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 8, 16, 24);
    column->setSpacing(0);
    // The gap below the notice goes with it.
    m_damageRow = new QWidget;
    auto* damageRow = new QVBoxLayout(m_damageRow);
    damageRow->setContentsMargins(0, 0, 0, 16);
    damageRow->addWidget(m_damage);
    column->addWidget(m_damageRow);
    // The build functions create the labels and buttons that refresh() writes to without testing
    // them, so they must have run before its first call.
    addTitledSection(column, QStringLiteral("Dernière sauvegarde"), buildLastCard());
    column->addSpacing(16);
    column->addWidget(buildNowButton());
    column->addSpacing(10);
    column->addWidget(m_progress);
    column->addWidget(m_messageLabel);
    column->addSpacing(24);
    addTitledSection(column, QStringLiteral("Dossier des sauvegardes"), buildFolderCard());
    column->addSpacing(24);
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("backup-list"));
    m_list = new QVBoxLayout(list);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(10);
    addTitledSection(column, QStringLiteral("Copies"), list);
    // Takes the spare height, so that a short page stays at the top instead of spreading its
    // sections.
    column->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(columnScroll(content, this), 1);

    if (m_backups) {
        // refresh() runs on every update, but the copies are read again only when no backup is
        // running, since a running one has yet to finish its file.
        connect(m_backups, &BackupService::updated, this, guarded([this] {
                    refresh();
                    if (m_backups && !m_backups->isRunning()) {
                        // A backup ended or the folder changed: the folder holds other copies.
                        detach(reload());
                    }
                }));
        connect(m_backups, &BackupService::progress, this, [this](double done) {
            // QProgressBar ignores a value outside its range, so the fraction is clamped first:
            // 0.5 gives 500, and 1.2 gives 1000 instead of leaving the bar where it was.
            m_progress->setValue(qRound(std::clamp(done, 0.0, 1.0) * kProgressSteps));
        });
    }
    refresh();
    // Fills the section before the first load has answered: while `m_loaded` is false it holds a
    // spinner, which the rows or the empty state replace when reload() succeeds.
    showCopies();
    detach(reload());
}

QWidget* BackupScreen::buildLastCard() {
    QFrame* card = cardFrame();
    card->setObjectName(QStringLiteral("backup-last-card"));
    m_last = wrapped(new QLabel(card));
    m_last->setObjectName(QStringLiteral("backup-last"));
    setTextStyle(m_last, 15, QFont::DemiBold, QColor::fromRgb(colors::kInk));
    auto* icon = iconLabel(icons::kBackup, 24, QColor::fromRgb(colors::kBrandNavy));
    icon->setParent(card);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(14);
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(m_last, 1);
    return card;
}

QWidget* BackupScreen::buildNowButton() {
    // Icon and text are children, so that the icon can give way to a spinner.
    m_now = new QPushButton;
    m_now->setProperty("labels", QStringLiteral("white"));
    const QString text = QStringLiteral("Sauvegarder maintenant");
    const BusyButtonParts parts =
        fillBusyButton(m_now, QStringLiteral("backup-now"), text, icons::kSave, Qt::white);
    // Kept so that refresh() can swap them: the icon at rest, the spinner while a backup runs.
    m_nowIcon = parts.icon;
    m_nowSpinner = parts.spinner;
    connect(m_now, &QPushButton::clicked, this, guarded([this] { detach(backUp()); }));
    return m_now;
}

QWidget* BackupScreen::buildFolderCard() {
    QFrame* card = cardFrame();
    card->setObjectName(QStringLiteral("backup-folder-card"));
    m_folder = wrapped(new QLabel(card));
    m_folder->setObjectName(QStringLiteral("backup-folder"));
    m_folder->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setTextStyle(m_folder, 14, QFont::DemiBold, QColor::fromRgb(colors::kInk));
    m_folderProblem = wrapped(new QLabel(card));
    m_folderProblem->setObjectName(QStringLiteral("backup-folder-problem"));
    setTextStyle(m_folderProblem, 13, QFont::DemiBold, QColor::fromRgb(colors::kWarning));

    m_choose = new QPushButton(QStringLiteral("Choisir un dossier"), card);
    m_choose->setObjectName(QStringLiteral("backup-choose"));
    m_choose->setProperty("variant", QStringLiteral("outlined"));
    m_choose->setIcon(glyphIcon(icons::kFolderOpen, QColor::fromRgb(colors::kBrandNavy)));
    m_choose->setIconSize(QSize(20, 20));
    m_choose->setCursor(Qt::PointingHandCursor);
    connect(m_choose, &QPushButton::clicked, this, guarded([this] { chooseFolder(); }));

    m_default = new QPushButton(QStringLiteral("Dossier par défaut"), card);
    m_default->setObjectName(QStringLiteral("backup-default"));
    m_default->setProperty("variant", QStringLiteral("text"));
    m_default->setCursor(Qt::PointingHandCursor);
    connect(m_default, &QPushButton::clicked, this, guarded([this] {
                if (m_backups) {
                    // Clearing the choice makes this button disappear at the next refresh(), so
                    // the focus it got from the click is moved away first.
                    keepFocusOff(this, m_default);
                    m_backups->setChosenFolder(std::nullopt);
                }
            }));

    // Stacked: side by side they would not fit a narrow window.
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 14, 16, 12);
    layout->setSpacing(10);
    layout->addWidget(m_folder);
    layout->addWidget(m_folderProblem);
    layout->addWidget(m_choose);
    layout->addWidget(m_default, 0, Qt::AlignHCenter);
    return card;
}

void BackupScreen::chooseFolder() {
    if (!m_backups) {
        return;
    }
    const QString folder = QFileDialog::getExistingDirectory(
        this, QStringLiteral("Dossier des sauvegardes"), m_backups->folder());
    // The dialog waits in its own loop: the service may have gone meanwhile.
    if (!folder.isEmpty() && m_backups) {
        // A cancelled dialog returns an empty string and never gets here, so the folder in use
        // stays as it was.
        m_backups->setChosenFolder(folder);
    }
}

// The one line of feedback below the button. An empty text hides it, which is how backUp() clears
// the previous result; the colour then does not matter.
void BackupScreen::setMessage(const QString& message, bool success) {
    m_message = message;
    m_messageLabel->setText(message);
    setTextColor(m_messageLabel,
                 QColor::fromRgb(success ? colors::kSuccessText : colors::kDangerText));
    m_messageLabel->setVisible(!message.isEmpty());
}

// Writes the service's present state into the widgets and starts nothing, so it can be called at
// any time and as often as needed. Without a service it shows no backup and an empty folder, and
// disables the buttons for backing up and choosing.
void BackupScreen::refresh() {
    BackupService* backups = m_backups;
    const bool running = backups != nullptr && backups->isRunning();

    const auto damage = backups != nullptr ? backups->damageNotice() : std::nullopt;
    m_damageText->setText(damage.value_or(QString()));
    m_damageRow->setVisible(damage.has_value());

    QString last = QStringLiteral("Aucune sauvegarde pour l'instant");
    QRgb lastColor = colors::kNeutralText;
    // A running backup comes before the last result, so an older success or failure is not shown
    // next to the spinner. Otherwise the date is followed by the failure's text if there is one,
    // else by "réussie", and the colour follows the same choice.
    if (running) {
        last = QStringLiteral("Sauvegarde en cours…");
        lastColor = colors::kInk;
    } else if (const auto at = backups != nullptr ? backups->lastBackup() : std::nullopt) {
        const auto failure = backups->lastFailure();
        last = formatDateTime(*at) + QStringLiteral(" · ") +
               failure.value_or(QStringLiteral("réussie"));
        lastColor = failure ? colors::kDangerText : colors::kSuccessText;
    }
    m_last->setText(last);
    setTextColor(m_last, QColor::fromRgb(lastColor));

    if (running) {
        keepFocusOff(this, m_now);
    } else {
        // Back to zero between backups, so that the next one does not open with the full bar of
        // the last.
        m_progress->setValue(0);
    }
    m_now->setEnabled(backups != nullptr && !running);
    m_nowIcon->setVisible(!running);
    m_nowSpinner->setVisible(running);
    m_progress->setVisible(running);

    const auto chosen = backups != nullptr ? backups->chosenFolder() : std::nullopt;
    const auto problem = backups != nullptr ? backups->folderProblem() : std::nullopt;
    const QString folder = backups != nullptr ? backups->folder() : QString();
    m_folder->setText(breakablePath(folder));
    // The path without the zero-width spaces that breakablePath() puts in the visible text.
    m_folder->setAccessibleName(QDir::toNativeSeparators(folder));
    // The service's text is followed by a full stop and a second sentence, so it has to come
    // without a full stop of its own.
    m_folderProblem->setText(
        problem ? *problem + QStringLiteral(". Copie faite dans le dossier par défaut.")
                : QString());
    m_folderProblem->setVisible(problem.has_value());
    m_choose->setEnabled(backups != nullptr);
    // The button goes back to the default folder, so it has a use only while another one is
    // chosen.
    if (!chosen) {
        keepFocusOff(this, m_default);
    }
    m_default->setVisible(chosen.has_value());

    // The rows are replaced at each load, so their buttons are looked up by their "restoreButton"
    // property rather than kept in a member that could point to deleted ones.
    for (QPushButton* restore : findChildren<QPushButton*>()) {
        if (restore->property("restoreButton").toBool()) {
            if (running) {
                keepFocusOff(this, restore);
            }
            restore->setEnabled(!running);
        }
    }
}

QCoro::Task<void> BackupScreen::reload() {
    BackupService* backups = m_backups;
    if (backups == nullptr) {
        co_return;
    }
    // Numbers this load so that a late answer can be told from the newest. If load 1 answers after
    // load 2 has started, `m_load` is 2 and the older list is dropped.
    const int load = ++m_load;
    const QPointer<BackupScreen> self(this);
    std::vector<DatedBackup> copies;
    try {
        copies = co_await backups->copies();
    } catch (const std::exception& error) {
        // Logged only: the list keeps what it showed.
        qWarning().noquote() << QStringLiteral("TAMBELIO sauvegardes\u00A0: ") + errorText(error);
        co_return;
    }
    // `self` is tested first: if the page is gone, reading `m_load` would already be an access to
    // a deleted object.
    if (!self || load != m_load) {
        co_return;
    }
    // Reached only by the newest successful load; after a failure the former copies and `m_loaded`
    // stay unchanged.
    m_copies = std::move(copies);
    m_loaded = true;
    showCopies();
}

void BackupScreen::showCopies() {
    if (m_listView != nullptr) {
        // Hidden at once, so the layout gives it no room beside its successor, and deleted when
        // control is back in the event loop, so that a row's code still on the call stack keeps a
        // valid object.
        m_listView->hide();
        m_listView->deleteLater();
    }
    auto* view = new QWidget;
    auto* rows = new QVBoxLayout(view);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(10);
    // Three cases: nothing loaded yet, a folder known to hold no copy, and rows. Without
    // `m_loaded` the first would look like the second and announce an empty folder too early.
    if (!m_loaded) {
        auto* spinner = new Spinner(QColor::fromRgb(colors::kBrandNavy));
        spinner->setObjectName(QStringLiteral("backup-loading"));
        rows->addWidget(spinner, 0, Qt::AlignHCenter);
    } else if (m_copies.empty()) {
        auto* empty =
            new EmptyState(icons::kBackup, QStringLiteral("Aucune copie"),
                           QStringLiteral("Les sauvegardes de ce dossier apparaîtront ici."));
        empty->setObjectName(QStringLiteral("backup-empty"));
        rows->addWidget(empty);
    } else {
        int index = 0;
        for (const DatedBackup& copy : m_copies) {
            rows->addWidget(copyRow(copy, index++));
        }
    }
    m_listView = view;
    m_list->addWidget(view);
    view->show();
    // New "Restaurer" buttons start enabled; this disables them if a backup is running at this
    // moment.
    refresh();
}

// The ISO day ends the names of the card and its button, which tells rows apart as long as their
// days differ. `index` is the row's place in the list, from 0, for its entrance.
QWidget* BackupScreen::copyRow(const DatedBackup& copy, int index) {
    const QString day = copy.day.toString(Qt::ISODate);
    QFrame* card = cardFrame();
    card->setObjectName(QStringLiteral("backup-copy-") + day);

    auto* date = wrapped(new QLabel(dayText(copy.day), card));
    date->setObjectName(QStringLiteral("backup-copy-date"));
    setTextStyle(date, 16, QFont::Bold, QColor::fromRgb(colors::kInk));
    auto* details = wrapped(new QLabel(
        formatFileSize(copy.info.bytes) + QStringLiteral(" · ") + formatStayCount(copy.info.stays),
        card));
    details->setObjectName(QStringLiteral("backup-copy-details"));
    setTextStyle(details, 13, QFont::Normal, QColor::fromRgb(colors::kNeutralText));
    auto* ticket =
        wrapped(new QLabel(copy.info.lastTicket.isEmpty()
                               ? QStringLiteral("Aucun ticket")
                               : QStringLiteral("Dernier ticket\u00A0: ") + copy.info.lastTicket,
                           card));
    ticket->setObjectName(QStringLiteral("backup-copy-ticket"));
    setTextStyle(ticket, 13, QFont::Normal, QColor::fromRgb(colors::kNeutralText));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(date);
    texts->addWidget(details);
    texts->addWidget(ticket);

    auto* restore = new QPushButton(QStringLiteral("Restaurer"), card);
    restore->setObjectName(QStringLiteral("backup-restore-") + day);
    restore->setProperty("variant", QStringLiteral("outlined"));
    // The mark by which refresh() finds this button.
    restore->setProperty("restoreButton", true);
    restore->setAccessibleName(QStringLiteral("Restaurer la sauvegarde du ") + dayText(copy.day));
    restore->setCursor(Qt::PointingHandCursor);
    // The lambda holds its own copy of the data, since a reload may replace `m_copies` at any
    // time. `this->` is needed because the local button `restore` hides the method of that name.
    connect(restore, &QPushButton::clicked, this,
            guarded([this, copy] { detach(this->restore(copy)); }));

    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(16, 12, 12, 12);
    row->setSpacing(12);
    row->addLayout(texts, 1);
    row->addWidget(restore, 0, Qt::AlignVCenter);
    entrance(card, index);
    return card;
}

// Does nothing while a backup is already running, so a second click cannot start another.
QCoro::Task<void> BackupScreen::backUp() {
    BackupService* backups = m_backups;
    if (backups == nullptr || backups->isRunning()) {
        co_return;
    }
    const QPointer<BackupScreen> self(this);
    setMessage({}, true);
    std::optional<BackupCopyInfo> copy;
    QString failure;
    try {
        copy = co_await backups->backUpNow();
    } catch (const std::exception& error) {
        // Only remembered here: the service may also throw after the page was deleted, so the
        // label is touched after the test of `self` below.
        failure = errorText(error);
    }
    if (!self) {
        co_return;
    }
    if (copy) {
        setMessage(QStringLiteral("Sauvegarde faite\u00A0: ") + formatStayCount(copy->stays), true);
    } else {
        setMessage(failure, false);
    }
    refresh();
}

// `copy` is taken by value because it is used after the question is answered: the coroutine keeps
// its own parameters across a suspension, while a reference could outlive the row it came from.
QCoro::Task<void> BackupScreen::restore(DatedBackup copy) {
    const QPointer<BackupScreen> self(this);
    const QString day = dayText(copy.day);
    auto question = showDialog(
        this, QStringLiteral("Restaurer la sauvegarde du %1\u00A0?").arg(day),
        QStringLiteral(
            "Les données actuelles seront gardées à part dans le dossier des sauvegardes."),
        {{QStringLiteral("Annuler"), QStringLiteral("backup-restore-cancel"),
          QStringLiteral("text")},
         {QStringLiteral("Restaurer"), kConfirmKey, QStringLiteral("danger")}});
    const QString answer = co_await std::move(question);
    // Anything but the confirming key counts as a refusal.
    if (!self || answer != kConfirmKey) {
        co_return;
    }
    // Asked again: the user may have changed while the question was open.
    if (!m_controller.isAdmin() || !m_backups) {
        co_return;
    }
    // The button was enabled when it was clicked, but a backup may have begun while the question
    // was open.
    if (m_backups->isRunning()) {
        setMessage(QStringLiteral("Une sauvegarde est en cours\u00A0: restaurez après sa fin."),
                   false);
        co_return;
    }
    // Hands over the path and ends there: the page neither waits for the restore nor reports its
    // outcome.
    m_backups->requestRestore(copy.info.path);
}

}  // namespace tambelio
