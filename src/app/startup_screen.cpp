/*
 * Draws the screen seen during start-up: a logo that pops in, the title, and below them either a
 * spinner or an error with a retry button. The constructor builds both variants and starts the
 * logo; showProgress() and showError() then only switch which one is visible. The screen restarts
 * nothing by itself: a click on the button is passed on as retryRequested().
 */
#include "app/startup_screen.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "ui/animation.h"
#include "ui/spinner.h"
#include "ui/tambelio_theme.h"

namespace tambelio {

// The scale starts at 0, so the logo stays invisible until play() is called.
LogoPop::LogoPop(int side, QWidget* parent)
    : QWidget(parent), m_logo(QStringLiteral(":/assets/logo/tambelio_logo.png")) {
    setObjectName(QStringLiteral("startup-logo"));
    setFixedSize(side, side);
    m_pop.setStartValue(0.0);
    m_pop.setEndValue(1.0);
    // OutBack runs past the end value before settling, so m_scale goes above 1.0 for a moment.
    m_pop.setEasingCurve(QEasingCurve::OutBack);
    connect(&m_pop, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_scale = v.toReal();
        update();
    });
}

void LogoPop::play(int ms) {
    // start() has no effect on a running animation; stopping first lets a second call replay the
    // pop from the beginning.
    m_pop.stop();
    m_pop.setDuration(anim::duration(ms));
    // Without animations the final scale is set by hand, otherwise it would stay at 0 and the logo
    // would never be painted.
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
    // Moves the origin to the centre and back so that the logo grows from its middle. With a side
    // of 112 and a scale of 0.5, the edges 0 and 112 land on 28 and 84.
    painter.translate(full.center());
    painter.scale(m_scale, m_scale);
    painter.translate(-full.center());
    QPainterPath clip;
    // The corner radius follows the size: 22% of 112 is about 24.6 pixels.
    clip.addRoundedRect(full, full.width() * 0.22, full.height() * 0.22);
    painter.setClipPath(clip);
    painter.drawPixmap(full.toRect(), m_logo);
}

// m_errorBlock must be initialised before m_errorText and m_retry, which take it as parent. The
// declaration order in the class decides this, not the order written here.
StartupScreen::StartupScreen(QWidget* parent)
    : QWidget(parent),
      m_logo(new LogoPop(112, this)),
      m_spinner(new Spinner(Qt::white, this)),
      m_errorBlock(new QWidget(this)),
      m_errorText(new QLabel(m_errorBlock)),
      m_retry(new QPushButton(QStringLiteral("Réessayer"), m_errorBlock)) {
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
    // The message can hold arbitrary characters; as plain text, a "<" in it is shown and not read
    // as markup.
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

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->setSpacing(18);
    // Equal stretches here and at the end keep the group vertically centred, whichever of the
    // spinner or the error is showing.
    layout->addStretch(1);
    layout->addWidget(m_logo, 0, Qt::AlignHCenter);
    layout->addWidget(title);
    layout->addSpacing(8);
    layout->addWidget(m_spinner, 0, Qt::AlignHCenter);
    layout->addWidget(m_errorBlock);
    layout->addStretch(1);

    m_errorBlock->hide();
    m_logo->play();
}

void StartupScreen::showProgress() {
    m_errorBlock->hide();
    m_spinner->show();
}

void StartupScreen::showError(const QString& text) {
    m_errorText->setText(text);
    m_spinner->hide();
    m_errorBlock->show();
    // Once the block is visible, the button takes the focus so that a retry is possible from the
    // keyboard.
    m_retry->setFocus();
}

void StartupScreen::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), brandGradient(rect()));
}

}  // namespace tambelio
