#include "app/change_pin_screen.h"

#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/app_controller.h"
#include "core/auth.h"
#include "core/error_hooks.h"
#include "core/text_format.h"
#include "ui/column_scroll.h"
#include "ui/message_bar.h"
#include "ui/pin_pad.h"
#include "ui/tambelio_theme.h"
#include "ui/text_style.h"
#include "ui/title_bar.h"

namespace tambelio {

ChangePinScreen::ChangePinScreen(AppController& controller, AppUser user, QWidget* parent)
    : Page(parent), m_controller(controller), m_user(std::move(user)) {
    setObjectName(QStringLiteral("change-pin-screen"));
    // White texts: the page is dark blue.
    setProperty("onGradient", true);

    auto* bar = new TitleBar(QStringLiteral("PIN ") + ofName(m_user.name), this);
    bar->setOnDark();

    auto* content = new QWidget;
    m_heading = new QLabel(content);
    m_heading->setObjectName(QStringLiteral("pin-heading"));
    m_heading->setAlignment(Qt::AlignCenter);
    m_heading->setWordWrap(true);
    setTextStyle(m_heading, 20, QFont::Bold, Qt::white);
    m_padSlot = new QVBoxLayout;
    m_padSlot->setContentsMargins(0, 0, 0, 0);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(22);
    column->addStretch(1);
    column->addWidget(m_heading);
    column->addLayout(m_padSlot);
    column->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(columnScroll(content, this), 1);
    showStep();
}

QString ChangePinScreen::heading() const {
    return m_heading->text();
}

void ChangePinScreen::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgb(colors::kBrandNavy));
}

void ChangePinScreen::showStep() {
    m_heading->setText(m_firstPin ? QStringLiteral("Confirmez le code")
                                  : QStringLiteral("Nouveau code"));
    if (m_pad != nullptr) {
        m_pad->hide();
        m_pad->deleteLater();
    }
    m_pad = new PinPad([this](QString digits) { return submit(std::move(digits)); });
    m_pad->setMessage(m_error.value_or(QString()));
    connect(m_pad, &PinPad::answered, this,
            guarded([this](bool accepted) { onAnswered(accepted); }));
    m_padSlot->addWidget(m_pad, 0, Qt::AlignHCenter);
    // At once, so that the keyboard goes on to the new pad without a gap; and the navigator
    // focuses the page it shows, which hands the focus to the pad.
    m_pad->show();
    setFocusProxy(m_pad);
}

void ChangePinScreen::onAnswered(bool accepted) {
    if (accepted) {
        // The first code is kept: the confirmation starts on an empty pad.
        if (m_firstPin && !m_saved) {
            showStep();
        }
        return;
    }
    // Refused: the pad has shaken and emptied itself; it stays for the first step again.
    m_heading->setText(QStringLiteral("Nouveau code"));
    m_pad->setMessage(m_error.value_or(QString()));
}

QCoro::Task<bool> ChangePinScreen::submit(QString digits) {
    if (!m_firstPin) {
        m_firstPin = digits;
        m_error.reset();
        co_return true;
    }
    if (digits != *m_firstPin) {
        m_firstPin.reset();
        m_error = QStringLiteral("Codes différents");
        co_return false;
    }
    const QPointer<ChangePinScreen> self(this);
    m_controller.auth().changePin(m_user, digits);
    if (self) {
        m_saved = true;
        showMessage(this, QStringLiteral("Code PIN modifié"), MessageKind::success);
        finish();
    }
    co_return true;
}

}  // namespace tambelio
