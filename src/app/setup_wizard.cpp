/*
 * Leads a first start through four steps, welcome, parking name, administrator name and PIN, then
 * creates the parking and the account. show() builds each step when it is reached and places it
 * above one error label that the steps share. Nothing is stored along the way: the names stay in
 * their text fields and the first PIN in m_firstPin until finish() uses them. submitPin() is
 * called once for the PIN and once for its confirmation, and queues finish() when the two agree.
 * If finish() fails, the wizard stays on the PIN step and typing the confirmation again retries.
 */
#include "app/setup_wizard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/startup_screen.h"
#include "core/app_controller.h"
#include "core/auth.h"
#include "core/error_hooks.h"
#include "core/errors.h"
#include "core/park_store.h"
#include "ui/animation.h"
#include "ui/column_scroll.h"
#include "ui/cross_fade.h"
#include "ui/first_capital.h"
#include "ui/icons.h"
#include "ui/pin_pad.h"
#include "ui/tambelio_theme.h"

namespace tambelio {

namespace {

// Shared by the fade of the old step and the slide of the new one, so that the two go together.
constexpr int kStepMs = 300;

// Returns the text label, not the line that holds it: the caller reaches the whole line through
// parentWidget().
QLabel* featureLine(char16_t icon, const QString& text, QWidget* parent) {
    auto* line = new QWidget(parent);
    auto* glyphLabel = new QLabel(glyph(icon), line);
    glyphLabel->setObjectName(QStringLiteral("feature-icon"));
    glyphLabel->setFont(iconFont(22));
    auto* label = new QLabel(text, line);
    label->setObjectName(QStringLiteral("feature-text"));
    label->setWordWrap(true);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(glyphLabel);
    row->addWidget(label, 1);
    return label;
}

}  // namespace

StepProgress::StepProgress(int steps, QWidget* parent) : QWidget(parent), m_steps(steps) {
    setObjectName(QStringLiteral("setup-progress"));
    setFixedHeight(6);
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(1.0);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_progress = v.toReal();
        update();
    });
}

// Remembers the step being left, so that paintEvent() can blend from the old state to the new one.
// When animations are off, the progress goes straight to 1 and the final colours are painted at
// once.
void StepProgress::setCurrent(int step) {
    m_previous = m_current;
    m_current = step;
    m_animation.stop();
    m_animation.setDuration(anim::duration(300));
    m_progress = anim::instant() ? 1.0 : 0.0;
    if (!anim::instant()) {
        m_animation.start();
    }
    update();
}

void StepProgress::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const qreal gap = 6.0;
    // The gaps lie only between segments. With 4 steps and a width of 318, w is (318 - 18) / 4 =
    // 75 and the segments start at 0, 81, 162 and 243, the last ending at 318.
    const qreal w = (width() - gap * (m_steps - 1)) / m_steps;
    const QColor amber = QColor::fromRgb(colors::kAmber);
    const QColor faint(255, 255, 255, 64);
    for (int i = 0; i < m_steps; ++i) {
        // Segments up to and including the step count as filled. Going from step 0 to step 1 at
        // half progress, segment 0 stays at t = 1, segment 1 is at 0.5, and segments 2 and 3 stay
        // at 0. A step back would empty segments in the same way.
        const qreal before = i <= m_previous ? 1.0 : 0.0;
        const qreal after = i <= m_current ? 1.0 : 0.0;
        const qreal t = before + (after - before) * m_progress;
        // Alpha is blended along with the three colours, since the unfilled state is a translucent
        // white and the filled one is amber.
        const QColor colour =
            QColor::fromRgbF(faint.redF() + (amber.redF() - faint.redF()) * t,
                             faint.greenF() + (amber.greenF() - faint.greenF()) * t,
                             faint.blueF() + (amber.blueF() - faint.blueF()) * t,
                             faint.alphaF() + (amber.alphaF() - faint.alphaF()) * t);
        painter.setBrush(colour);
        painter.drawRoundedRect(QRectF(i * (w + gap), 0, w, height()), 3, 3);
    }
}

SetupWizard::SetupWizard(AppController& controller, QWidget* parent)
    : QWidget(parent), m_controller(controller) {
    setObjectName(QStringLiteral("setup-wizard"));
    setProperty("onGradient", true);
    m_progress = new StepProgress(4, this);

    m_stepHost = new QWidget;
    m_stepLayout = new QVBoxLayout(m_stepHost);
    m_stepLayout->setContentsMargins(0, 0, 0, 0);
    // A direct child of m_stepHost, because setError() looks it up by name among the direct
    // children only.
    auto* errorLabel = new QLabel(m_stepHost);
    errorLabel->setObjectName(QStringLiteral("setup-error"));
    errorLabel->setProperty("role", QStringLiteral("error"));
    errorLabel->setWordWrap(true);
    errorLabel->hide();
    m_stepLayout->addWidget(errorLabel);
    m_stepLayout->addStretch();

    QScrollArea* scroll = columnScroll(m_stepHost, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(28);
    layout->addWidget(m_progress);
    layout->addWidget(scroll, 1);
    // Needs the error label and the stretch already in the layout, since show() counts its
    // insertion place back from them. It also relies on m_step not being welcome yet, or it would
    // return without building anything.
    show(welcome);
}

void SetupWizard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), brandGradient(rect()));
}

// Puts a heading and a subtitle above the content and takes the content over. The optional
// titleLabel receives the heading, for a step whose title changes later.
QWidget* SetupWizard::stepFrame(const QString& title, const QString& subtitle, QWidget* content,
                                QLabel** titleLabel) {
    auto* frame = new QWidget;
    auto* heading = new QLabel(title, frame);
    heading->setObjectName(QStringLiteral("setup-title"));
    heading->setProperty("role", QStringLiteral("title"));
    heading->setWordWrap(true);
    auto* sub = new QLabel(subtitle, frame);
    sub->setObjectName(QStringLiteral("setup-subtitle"));
    sub->setProperty("role", QStringLiteral("subtitle"));
    sub->setWordWrap(true);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(heading);
    layout->addWidget(sub);
    layout->addSpacing(18);
    content->setParent(frame);
    layout->addWidget(content);
    if (titleLabel != nullptr) {
        *titleLabel = heading;
    }
    return frame;
}

QWidget* SetupWizard::buildWelcome() {
    auto* content = new QWidget;
    auto* logo = new LogoPop(96, content);
    logo->setObjectName(QStringLiteral("setup-logo"));
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    layout->addWidget(logo, 0, Qt::AlignLeft);
    layout->addSpacing(8);
    const std::pair<char16_t, const char*> lines[] = {
        {icons::kLocalParking, "Plusieurs parkings, suivis à distance"},
        {icons::kPrint, "Tickets Bluetooth avec QR code"},
        {icons::kBarChart, "Historique, rapports, export PDF / Excel"},
    };
    int position = 3;
    for (const auto& [icon, text] : lines) {
        // The texts hold accented letters in UTF-8, so they must be decoded as such.
        QLabel* label = featureLine(icon, QString::fromUtf8(text), content);
        layout->addWidget(label->parentWidget());
        entrance(label->parentWidget(), position++, 90);
    }
    layout->addSpacing(20);
    auto* start = new QPushButton(QStringLiteral("Commencer"), content);
    start->setObjectName(QStringLiteral("setup-start"));
    start->setProperty("variant", QStringLiteral("amber"));
    connect(start, &QPushButton::clicked, this, guarded([this] { show(parking); }));
    layout->addWidget(start);
    logo->play(600);
    return stepFrame(
        QStringLiteral("Bienvenue sur TAMBELIO"),
        QStringLiteral("Gestion de parking\u00A0: entrées, tickets, plaques, sorties et "
                       "chiffre d'affaires."),
        content);
}

QWidget* SetupWizard::buildParkingStep() {
    auto* content = new QWidget;
    m_parkingName = new QLineEdit(content);
    m_parkingName->setObjectName(QStringLiteral("setup-parking"));
    m_parkingName->setPlaceholderText(QStringLiteral("Ex. Parking Central"));
    m_parkingName->setProperty("onDark", true);
    capitaliseFirstLetter(m_parkingName);
    // Enter on a blank name does nothing, whereas the button calls nextFromParking() regardless
    // and so brings up the error message.
    connect(m_parkingName, &QLineEdit::returnPressed, this, guarded([this] {
                if (!m_parkingName->text().trimmed().isEmpty()) {
                    nextFromParking();
                }
            }));
    connect(m_parkingName, &QLineEdit::textChanged, this,
            guarded([this](const QString& text) { clearErrorOnceValid(text); }));
    auto* next = new QPushButton(QStringLiteral("Continuer"), content);
    next->setObjectName(QStringLiteral("setup-next-parking"));
    next->setProperty("variant", QStringLiteral("amber"));
    connect(next, &QPushButton::clicked, this, guarded([this] { nextFromParking(); }));
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    layout->addWidget(m_parkingName);
    layout->addWidget(next);
    return stepFrame(QStringLiteral("Votre parking"),
                     QStringLiteral("Son nom apparaît sur les tickets. Vous pourrez en ajouter "
                                    "d'autres."),
                     content);
}

QWidget* SetupWizard::buildAdminStep() {
    auto* content = new QWidget;
    m_adminName = new QLineEdit(content);
    m_adminName->setObjectName(QStringLiteral("setup-admin"));
    m_adminName->setPlaceholderText(QStringLiteral("Votre nom"));
    m_adminName->setProperty("onDark", true);
    capitaliseFirstLetter(m_adminName);
    // Same rule as for the parking name: Enter moves on only with a name, the button reports a
    // missing one.
    connect(m_adminName, &QLineEdit::returnPressed, this, guarded([this] {
                if (!m_adminName->text().trimmed().isEmpty()) {
                    nextFromAdmin();
                }
            }));
    connect(m_adminName, &QLineEdit::textChanged, this,
            guarded([this](const QString& text) { clearErrorOnceValid(text); }));
    auto* next = new QPushButton(QStringLiteral("Choisir mon code PIN"), content);
    next->setObjectName(QStringLiteral("setup-next-admin"));
    next->setProperty("variant", QStringLiteral("amber"));
    connect(next, &QPushButton::clicked, this, guarded([this] { nextFromAdmin(); }));
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    layout->addWidget(m_adminName);
    layout->addWidget(next);
    return stepFrame(QStringLiteral("Compte administrateur"),
                     QStringLiteral("L'administrateur gère les tarifs, les gardiens, les rapports "
                                    "et les parkings."),
                     content);
}

QWidget* SetupWizard::buildPinStep() {
    auto* content = new QWidget;
    m_pad = new PinPad([this](QString digits) { return submitPin(std::move(digits)); }, content);
    // submitPin() only raises the flag, as the pad is still waiting for its answer at that point;
    // the digits are cleared here, once the answer has been given.
    connect(m_pad, &PinPad::answered, this, guarded([this] {
                if (m_padNeedsClearing) {
                    m_padNeedsClearing = false;
                    m_pad->clear();
                }
            }));
    // A new PIN is being typed: the last error no longer applies.
    connect(m_pad, &PinPad::digitTyped, this, guarded([this] { setError(std::nullopt); }));
    m_busyText = new QLabel(QStringLiteral("Préparation…"), content);
    m_busyText->setObjectName(QStringLiteral("setup-busy"));
    m_busyText->setProperty("role", QStringLiteral("hint"));
    m_busyText->setAlignment(Qt::AlignCenter);
    m_busyText->hide();
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(m_busyText);
    layout->addWidget(m_pad, 0, Qt::AlignHCenter);
    // The title is left empty and its label kept in m_pinTitle: refreshPinStep() writes the text,
    // which depends on whether a first PIN is held.
    return stepFrame(QString(),
                     QStringLiteral("Il sera demandé pour ouvrir l'application et accéder aux "
                                    "réglages."),
                     content, &m_pinTitle);
}

// Replaces the current step by a newly built one. Asking for the step already shown does nothing,
// so its fields are not built again and emptied.
void SetupWizard::show(int step) {
    if (step == m_step) {
        return;
    }
    if (m_current != nullptr) {
        crossFade(m_stepHost, m_current, anim::duration(kStepMs));
        // Hidden and not deleted: finish() still reads the names from the fields of the earlier
        // steps.
        m_current->hide();
    }
    m_step = step;
    switch (step) {
        case welcome:
            m_current = buildWelcome();
            break;
        case parking:
            m_current = buildParkingStep();
            break;
        case admin:
            m_current = buildAdminStep();
            break;
        default:
            m_current = buildPinStep();
            // Must follow buildPinStep(), which creates the title and busy labels that it writes
            // to.
            refreshPinStep();
            break;
    }
    m_current->setObjectName(QStringLiteral("setup-step-%1").arg(step));
    // The error label stays below the step's content.
    m_stepLayout->insertWidget(m_stepLayout->count() - 2, m_current);
    m_current->show();
    m_progress->setCurrent(step);
    anim::fadeSlideIn(m_current, QPointF(0.08, 0.0), kStepMs);
    focusStep();
}

// The welcome step is built in the constructor, before the wizard is on screen, so the focus is
// set again when it appears.
void SetupWizard::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    focusStep();
}

// Expects m_step and m_current to be set already: the fields and the pad exist only once their
// step has been built.
void SetupWizard::focusStep() {
    if (m_step == welcome) {
        // Enter starts.
        m_current->findChild<QPushButton*>(QStringLiteral("setup-start"))->setFocus();
    } else if (m_step == parking) {
        m_parkingName->setFocus();
    } else if (m_step == admin) {
        m_adminName->setFocus();
    } else if (m_step == pin) {
        m_pad->setFocus();
    }
}

// Typing spaces alone keeps the message, as the name would still be refused.
void SetupWizard::clearErrorOnceValid(const QString& name) {
    if (m_error && !name.trimmed().isEmpty()) {
        setError(std::nullopt);
    }
}

// An empty optional clears and hides the label. m_error is kept too, so that clearErrorOnceValid()
// knows whether there is anything to clear.
void SetupWizard::setError(std::optional<QString> error) {
    m_error = std::move(error);
    auto* label =
        m_stepHost->findChild<QLabel*>(QStringLiteral("setup-error"), Qt::FindDirectChildrenOnly);
    label->setText(m_error.value_or(QString()));
    label->setVisible(m_error.has_value());
}

void SetupWizard::nextFromParking() {
    if (m_parkingName->text().trimmed().isEmpty()) {
        setError(QStringLiteral("Indiquez le nom du parking."));
        return;
    }
    setError(std::nullopt);
    show(admin);
}

void SetupWizard::nextFromAdmin() {
    if (m_adminName->text().trimmed().isEmpty()) {
        setError(QStringLiteral("Indiquez votre nom."));
        return;
    }
    setError(std::nullopt);
    show(pin);
}

// The title follows from m_firstPin alone, so this has to be called after each change to it or to
// m_busy.
void SetupWizard::refreshPinStep() {
    m_pinTitle->setText(m_firstPin ? QStringLiteral("Confirmez le code")
                                   : QStringLiteral("Code PIN (4 chiffres)"));
    m_busyText->setVisible(m_busy);
}

// Takes the first entry as the PIN and the second as its confirmation. For example, 1234 then 1243
// answers false and forgets both, so the next entry counts as a first PIN again; 1234 twice queues
// finish().
QCoro::Task<bool> SetupWizard::submitPin(QString digits) {
    if (!m_firstPin) {
        m_firstPin = digits;
        // The confirmation starts from an empty pad.
        m_padNeedsClearing = true;
        refreshPinStep();
        co_return true;
    }
    if (*m_firstPin != digits) {
        // The first PIN goes too, since the typing mistake may have been in either entry.
        m_firstPin.reset();
        setError(QStringLiteral("Les deux codes sont différents. Recommencez."));
        refreshPinStep();
        co_return false;
    }
    setError(std::nullopt);
    // After the answer: the pad must not be busy when the finishing needs it again.
    QMetaObject::invokeMethod(this, guarded([this] { finish(); }), Qt::QueuedConnection);
    co_return true;
}

void SetupWizard::finish() {
    // This runs later, from the event loop, so the state is checked again: a run in progress or a
    // missing first PIN ends it here.
    if (m_busy || !m_firstPin) {
        return;
    }
    m_busy = true;
    refreshPinStep();
    // Lets the code after the try block find out whether the wizard was destroyed during the
    // calls. The failure is a local variable for the same reason: it can be set without touching a
    // member.
    const QPointer<SetupWizard> self(this);
    std::optional<QString> failure;
    try {
        // A retry goes through the whole block again. A parking created before a later call failed
        // is found here and not created twice.
        if (m_controller.parkings().empty()) {
            m_controller.createParking(m_parkingName->text());
        }
        // Likewise, an administrator already in the store is not created a second time.
        if (!m_controller.store().hasAdmin()) {
            AuthService& auth = m_controller.auth();
            const AppUser user =
                auth.createUser(m_adminName->text().trimmed(), *m_firstPin, UserRole::admin);
            auth.login(user, *m_firstPin);
        }
        // Last, so that setup counts as complete only once the parking and the administrator
        // exist; an exception above skips it.
        m_controller.completeSetup();
    } catch (const std::exception& e) {
        failure = errorText(e);
    } catch (...) {
        // Nothing may escape the block: m_busy would stay true and each later call would return at
        // once.
        failure = QStringLiteral("erreur inconnue");
    }
    // Past this point members are used, so a destroyed wizard has to stop here.
    if (!self) {
        return;
    }
    m_busy = false;
    refreshPinStep();
    if (failure) {
        // The first PIN stays: typing the confirmation again finishes once more.
        setError(failure);
        // Empties only the pad. With m_firstPin still set, the title keeps asking for the
        // confirmation and the next matching entry calls finish() again.
        m_pad->clear();
    }
}

}  // namespace tambelio
