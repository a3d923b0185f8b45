/*
 * Draws the start-up view and switches the area under the logo between a spinner, an error block
 * and a restore form. All three are built once in the constructor, then hidden or shown as
 * siblings. The owner drives the screen through showProgress, showError, offerRestore and
 * showRestoreMessage, and hears back through two signals: one asks for a retry, the other carries
 * the chosen copy's path with the typed PIN. The PIN is passed on unchecked, so the receiver
 * decides what happens to it.
 */
#include "app/startup_screen.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "ui/animation.h"
#include "ui/spinner.h"
#include "ui/tambelio_theme.h"

namespace tambelio {

LogoPop::LogoPop(int side, QWidget* parent)
    : QWidget(parent), m_logo(QStringLiteral(":/assets/logo/tambelio_logo.png")) {
    setObjectName(QStringLiteral("startup-logo"));
    setFixedSize(side, side);
    // 1.0 is the resting scale, not the largest one: OutBack runs past the end value and comes
    // back, so m_scale goes briefly above 1.
    m_pop.setStartValue(0.0);
    m_pop.setEndValue(1.0);
    m_pop.setEasingCurve(QEasingCurve::OutBack);
    connect(&m_pop, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_scale = v.toReal();
        update();
    });
}

// Can be called again: a pop still running is stopped, and the next one starts from scale 0. Until
// the first call m_scale is 0 and nothing is painted.
void LogoPop::play(int ms) {
    m_pop.stop();
    m_pop.setDuration(anim::duration(ms));
    // No animation runs here to move m_scale, so the final scale is set directly.
    if (anim::instant()) {
        m_scale = 1.0;
        update();
        return;
    }
    m_pop.start();
}

void LogoPop::paintEvent(QPaintEvent*) {
    if (m_scale <= 0.0 || m_logo.isNull()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QRectF full = rect();
    // Scales about the centre rather than the top-left corner. With a side of 112 and a scale of
    // 0.5, the left edge goes from 0 to 28 and the right edge from 112 to 84.
    painter.translate(full.center());
    painter.scale(m_scale, m_scale);
    painter.translate(-full.center());
    QPainterPath clip;
    // The clip is set after the transform, so the corners grow with the logo: at side 112 the
    // radius is about 24.6 before scaling.
    clip.addRoundedRect(full, full.width() * 0.22, full.height() * 0.22);
    painter.setClipPath(clip);
    painter.drawPixmap(full.toRect(), m_logo);
}

// The blocks are parents of the widgets inside them, so they must be initialised first. The order
// of the fields in the class decides that, not the order of this list.
StartupScreen::StartupScreen(QWidget* parent)
    : QWidget(parent),
      m_logo(new LogoPop(112, this)),
      m_spinner(new Spinner(Qt::white, this)),
      m_errorBlock(new QWidget(this)),
      m_errorText(new QLabel(m_errorBlock)),
      m_retry(new QPushButton(QStringLiteral("Réessayer"), m_errorBlock)),
      m_restore(new QPushButton(QStringLiteral("Restaurer une sauvegarde"), m_errorBlock)),
      m_restoreBlock(new QWidget(this)),
      m_copies(new QComboBox(m_restoreBlock)),
      m_pin(new QLineEdit(m_restoreBlock)),
      m_restoreMessage(new QLabel(m_restoreBlock)) {
    setObjectName(QStringLiteral("startup-screen"));
    m_spinner->setObjectName(QStringLiteral("startup-spinner"));

    auto* title = new QLabel(QStringLiteral("TAMBELIO"), this);
    title->setObjectName(QStringLiteral("startup-title"));
    title->setAlignment(Qt::AlignCenter);

    auto* errorTitle = new QLabel(QStringLiteral("Démarrage impossible"), m_errorBlock);
    errorTitle->setObjectName(QStringLiteral("startup-error-title"));
    errorTitle->setAlignment(Qt::AlignCenter);
    m_errorText->setObjectName(QStringLiteral("startup-error-text"));
    m_errorText->setAlignment(Qt::AlignCenter);
    m_errorText->setWordWrap(true);
    // Plain text keeps any markup characters in an error message visible instead of interpreting
    // them.
    m_errorText->setTextFormat(Qt::PlainText);
    m_errorText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_retry->setObjectName(QStringLiteral("startup-retry"));
    m_retry->setProperty("variant", QStringLiteral("amber"));
    m_retry->setCursor(Qt::PointingHandCursor);
    connect(m_retry, &QPushButton::clicked, this, &StartupScreen::retryRequested);

    auto* errorLayout = new QVBoxLayout(m_errorBlock);
    errorLayout->setContentsMargins(0, 0, 0, 0);
    errorLayout->setSpacing(12);
    errorLayout->addWidget(errorTitle);
    errorLayout->addWidget(m_errorText);
    errorLayout->addSpacing(8);
    errorLayout->addWidget(m_retry, 0, Qt::AlignHCenter);
    errorLayout->addWidget(m_restore, 0, Qt::AlignHCenter);

    // Restoring here rolls the records back: only an administrator of the copy may.
    m_restore->setObjectName(QStringLiteral("startup-restore"));
    m_restore->setProperty("variant", QStringLiteral("text"));
    m_restore->setCursor(Qt::PointingHandCursor);
    // Stays hidden until offerRestore brings at least one copy.
    m_restore->hide();
    auto* restoreTitle = new QLabel(QStringLiteral("Restaurer une sauvegarde"), m_restoreBlock);
    restoreTitle->setObjectName(QStringLiteral("startup-restore-title"));
    restoreTitle->setAlignment(Qt::AlignCenter);
    m_copies->setObjectName(QStringLiteral("startup-restore-copy"));
    m_copies->setAccessibleName(QStringLiteral("Sauvegarde"));
    m_pin->setObjectName(QStringLiteral("startup-restore-pin"));
    m_pin->setPlaceholderText(QStringLiteral("Code PIN d'un administrateur de la sauvegarde"));
    m_pin->setAccessibleName(QStringLiteral("Code PIN administrateur"));
    m_pin->setEchoMode(QLineEdit::Password);
    // The field caps the length but also accepts fewer characters, and the digit hint below only
    // steers input methods. The receiver of restoreChosen gets the text as typed.
    m_pin->setMaxLength(4);
    m_pin->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhSensitiveData);
    m_restoreMessage->setObjectName(QStringLiteral("startup-restore-message"));
    m_restoreMessage->setAlignment(Qt::AlignCenter);
    m_restoreMessage->setWordWrap(true);
    auto* confirm = new QPushButton(QStringLiteral("Restaurer"), m_restoreBlock);
    confirm->setObjectName(QStringLiteral("startup-restore-confirm"));
    confirm->setProperty("variant", QStringLiteral("amber"));
    auto* cancel = new QPushButton(QStringLiteral("Annuler"), m_restoreBlock);
    cancel->setObjectName(QStringLiteral("startup-restore-cancel"));
    cancel->setProperty("variant", QStringLiteral("text"));
    auto* restoreLayout = new QVBoxLayout(m_restoreBlock);
    restoreLayout->setContentsMargins(0, 0, 0, 0);
    restoreLayout->setSpacing(12);
    restoreLayout->addWidget(restoreTitle);
    restoreLayout->addWidget(m_copies);
    restoreLayout->addWidget(m_pin);
    restoreLayout->addWidget(m_restoreMessage);
    restoreLayout->addWidget(confirm, 0, Qt::AlignHCenter);
    restoreLayout->addWidget(cancel, 0, Qt::AlignHCenter);
    m_restoreBlock->hide();
    // Opening the form again starts it afresh, without the refusal or the PIN of an earlier try.
    connect(m_restore, &QPushButton::clicked, this, [this] {
        m_errorBlock->hide();
        m_restoreMessage->clear();
        m_pin->clear();
        m_restoreBlock->show();
        m_pin->setFocus();
    });
    connect(cancel, &QPushButton::clicked, this, [this] {
        m_restoreBlock->hide();
        m_errorBlock->show();
        m_retry->setFocus();
    });
    // The combo box index is also the index in m_choices: choosing the second label emits
    // m_choices[1].path. With no copies the index is -1 and nothing is emitted. The form stays
    // open, so showRestoreMessage can answer in it.
    const auto choose = [this] {
        const int index = m_copies->currentIndex();
        if (index >= 0 && index < static_cast<int>(m_choices.size())) {
            emit restoreChosen(m_choices[static_cast<std::size_t>(index)].path, m_pin->text());
        }
    };
    connect(confirm, &QPushButton::clicked, this, choose);
    connect(m_pin, &QLineEdit::returnPressed, this, choose);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->setSpacing(18);
    layout->addStretch(1);
    layout->addWidget(m_logo, 0, Qt::AlignHCenter);
    layout->addWidget(title);
    layout->addSpacing(8);
    layout->addWidget(m_spinner, 0, Qt::AlignHCenter);
    layout->addWidget(m_errorBlock);
    layout->addWidget(m_restoreBlock);
    layout->addStretch(1);

    // The spinner is left visible, so a new screen already shows progress without a call to
    // showProgress.
    m_errorBlock->hide();
    m_logo->play();
}

// Replaces the earlier offer. Labels are added in the order of m_choices, which the confirm step
// relies on to find the path. An empty list hides the button again.
void StartupScreen::offerRestore(std::vector<RestoreChoice> copies) {
    m_choices = std::move(copies);
    m_copies->clear();
    for (const RestoreChoice& choice : m_choices) {
        m_copies->addItem(choice.label);
    }
    m_restore->setVisible(!m_choices.empty());
}

// Selecting the whole PIN lets the next digit typed replace the refused one.
void StartupScreen::showRestoreMessage(const QString& text) {
    m_restoreMessage->setText(text);
    m_pin->selectAll();
    m_pin->setFocus();
}

void StartupScreen::showProgress() {
    m_errorBlock->hide();
    m_restoreBlock->hide();
    m_spinner->show();
}

// Does not close the restore form; showProgress does, so an attempt goes through showProgress
// before its error is shown here.
void StartupScreen::showError(const QString& text) {
    m_errorText->setText(text);
    m_spinner->hide();
    m_errorBlock->show();
    m_retry->setFocus();
}

void StartupScreen::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), brandGradient(rect()));
}

}  // namespace tambelio
