/*
 * Collects four digits from on-screen keys or the keyboard, hands them to the owner's asynchronous
 * check and shows the outcome. Both inputs meet in typeDigit, backspace and submit, and runSubmit
 * holds m_busy while the answer is pending, which blocks further edits. Changes of digits or busy
 * state are followed by refresh, which brings the dots and the confirm key in line with them. The
 * dots animate by themselves from the count they are given.
 */
#include "ui/pin_pad.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <cmath>

#include "core/error_hooks.h"
#include "ui/animation.h"
#include "ui/icons.h"
#include "ui/pressable_scale.h"
#include "ui/tambelio_theme.h"

namespace tambelio {

namespace {
constexpr int kDot = 14;
constexpr int kDotGap = 18;
}  // namespace

PinDots::PinDots(int length, QWidget* parent)
    : QWidget(parent), m_length(length), m_fill(static_cast<std::size_t>(length), 0.0) {
    setObjectName(QStringLiteral("pin-dots"));
    m_fillAnimation.setStartValue(0.0);
    m_fillAnimation.setEndValue(1.0);
    connect(&m_fillAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        const qreal t = v.toReal();
        for (int i = 0; i < m_length; ++i) {
            const qreal target = i < m_filled ? 1.0 : 0.0;
            auto& fill = m_fill[static_cast<std::size_t>(i)];
            // Each tick covers the fraction t of the distance still left, starting from the dot's
            // present fill, so a change in mid-animation goes on from what is on screen. An empty
            // dot to be filled stands at 0.5 after a tick at t = 0.5, then at 0.9 after one at t =
            // 0.8; t = 1 lands exactly on the target.
            fill = fill + (target - fill) * t;
        }
        update();
    });
    m_shake.setStartValue(0.0);
    m_shake.setEndValue(1.0);
    connect(&m_shake, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        // The shift is zero at both ends, through the sine at t = 0 and the factor 1 - t at t = 1,
        // so the row comes to rest centred. At t = 1/12 the sine peaks and the row stands 11
        // pixels to the right.
        const qreal t = v.toReal();
        // Three swings that die out.
        m_shift = 12.0 * (1.0 - t) * std::sin(t * 6.0 * M_PI);
        update();
    });
}

void PinDots::setFilled(int count) {
    m_filled = count;
    m_fillAnimation.stop();
    m_fillAnimation.setDuration(anim::duration(150));
    // No tick will run in this case, so the final fills are written directly.
    if (anim::instant()) {
        for (int i = 0; i < m_length; ++i) {
            m_fill[static_cast<std::size_t>(i)] = i < m_filled ? 1.0 : 0.0;
        }
        update();
        return;
    }
    m_fillAnimation.start();
}

void PinDots::shake() {
    m_shake.stop();
    m_shake.setDuration(anim::duration(400));
    if (!anim::instant()) {
        m_shake.start();
    }
}

QSize PinDots::sizeHint() const {
    // Four dots take 4 * 14 + 3 * 18 = 110 pixels. The extra 30 leave 15 on each side, more than
    // the shake's swing of under 12, so no dot is clipped.
    return QSize(m_length * kDot + (m_length - 1) * kDotGap + 30, kDot + 8);
}

void PinDots::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Greyed with the pad while it waits out a lock.
    painter.setOpacity(isEnabled() ? 1.0 : 0.4);
    const qreal total = m_length * kDot + (m_length - 1) * kDotGap;
    qreal x = (width() - total) / 2.0 + m_shift;
    const qreal y = (height() - kDot) / 2.0;
    for (int i = 0; i < m_length; ++i) {
        const QRectF dot(x, y, kDot, kDot);
        const qreal fill = m_fill[static_cast<std::size_t>(i)];
        QColor outline(255, 255, 255, 102);
        painter.setPen(QPen(outline, 1.5));
        painter.setBrush(Qt::NoBrush);
        // Drawn inward by half the pen's width, which keeps the whole outline inside the dot's
        // square.
        painter.drawEllipse(dot.adjusted(0.75, 0.75, -0.75, -0.75));
        if (fill > 0.0) {
            QColor amber = QColor::fromRgb(colors::kAmber);
            amber.setAlphaF(fill);
            painter.setPen(Qt::NoPen);
            painter.setBrush(amber);
            // The amber disc grows as it gains opacity: the inset is 3.5 pixels near fill 0, for a
            // disc 7 wide, and 0 at fill 1, for the full 14.
            const qreal inset = (1.0 - fill) * kDot / 4.0;
            painter.drawEllipse(dot.adjusted(inset, inset, -inset, -inset));
        }
        x += kDot + kDotGap;
    }
}

PinPad::PinPad(Submit submit, QWidget* parent) : QWidget(parent), m_submit(std::move(submit)) {
    setObjectName(QStringLiteral("pin-pad"));
    setFocusPolicy(Qt::StrongFocus);
    m_dots = new PinDots(kLength, this);
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("pin-message"));
    m_message->setFixedHeight(26);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(false);

    auto* keys = new QGridLayout;
    keys->setHorizontalSpacing(14);
    keys->setVerticalSpacing(12);
    for (int i = 1; i <= 9; ++i) {
        const QString digit = QString::number(i);
        // Row and column follow from the digit less one: 6 gives 5 / 3 = 1 and 5 % 3 = 2, the
        // second row's last key.
        keys->addWidget(makeKey(QStringLiteral("pin-") + digit, digit, false), (i - 1) / 3,
                        (i - 1) % 3);
    }
    keys->addWidget(makeKey(QStringLiteral("pin-back"), glyph(icons::kBackspace), true), 3, 0);
    keys->addWidget(makeKey(QStringLiteral("pin-0"), QStringLiteral("0"), false), 3, 1);
    m_ok = makeKey(QStringLiteral("pin-ok"), glyph(icons::kCheck), true);
    keys->addWidget(m_ok, 3, 2);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(m_dots, 0, Qt::AlignHCenter);
    layout->addWidget(m_message);
    layout->addSpacing(6);
    layout->addLayout(keys);
    setMaximumWidth(kWidth);
    // Needs m_dots and m_ok to exist, and leaves the confirm key disabled while the pad is empty.
    refresh();
}

QSize PinPad::sizeHint() const {
    return {kWidth, QWidget::sizeHint().height()};
}

// The key string is both the wrapper's object name and what its tap is routed by. For a digit key
// the last character is the digit itself, so "pin-7" types 7; a new key with another purpose needs
// its own branch.
PressableScale* PinPad::makeKey(const QString& key, const QString& text, bool icon) {
    auto* face = new QLabel(text);
    face->setAlignment(Qt::AlignCenter);
    // The theme draws the tile: its surface, border, hover and greyed states.
    face->setProperty("pinKey", true);
    face->setAttribute(Qt::WA_Hover);
    face->setMinimumSize(72, 60);
    if (icon) {
        face->setFont(iconFont(24));
        face->setProperty("iconKey", true);
    }
    if (key == u"pin-ok") {
        face->setProperty("confirmKey", true);
    }
    auto* wrapper = new PressableScale(face, {}, this);
    wrapper->setObjectName(key);
    // Tab reaches the keys; a click leaves the keyboard on the pad.
    wrapper->setFocusPolicy(Qt::TabFocus);
    wrapper->setProperty("focusRadius", 18);
    connect(wrapper, &PressableScale::tapped, this, guarded([this, key] {
                if (key == u"pin-ok") {
                    submit();
                } else if (key == u"pin-back") {
                    backspace();
                } else {
                    typeDigit(key.back());
                }
            }));
    return wrapper;
}

void PinPad::setMessage(const QString& message) {
    m_message->setText(message);
}

QString PinPad::message() const {
    return m_message->text();
}

void PinPad::typeDigit(QChar digit) {
    if (!isEnabled() || m_busy || m_digits.size() >= kLength || digit < u'0' || digit > u'9') {
        return;
    }
    m_digits.append(digit);
    refresh();
    // Emitted before submit, so an owner that wipes its old error here does so before the new
    // attempt starts. The length is read again afterwards, because a listener may have cleared the
    // pad.
    emit digitTyped();
    if (m_digits.size() == kLength) {
        submit();
    }
}

void PinPad::backspace() {
    if (m_busy || m_digits.isEmpty()) {
        return;
    }
    m_digits.chop(1);
    refresh();
}

void PinPad::clear() {
    if (m_busy) {
        return;
    }
    m_digits.clear();
    refresh();
}

// The fourth digit, the confirm key and Enter all come through this check, so a second attempt
// cannot start while one is pending.
void PinPad::submit() {
    if (!isEnabled() || m_busy || m_digits.size() < kLength) {
        return;
    }
    detach(runSubmit());
}

QCoro::Task<void> PinPad::runSubmit() {
    m_busy = true;
    refresh();
    // The pad may be deleted while the answer is awaited. After the wait, members are touched only
    // once this pointer has been checked.
    const QPointer<PinPad> self(this);
    auto answer = m_submit(m_digits);
    bool accepted = false;
    try {
        accepted = co_await std::move(answer);
    } catch (...) {
        // The owner shows its own message; the pad only has to become usable again.
        if (self) {
            // The digits stay after an exception, so the confirm key or Enter can send the same
            // PIN again.
            m_busy = false;
            refresh();
        }
        throw;
    }
    if (!self) {
        co_return;
    }
    if (!accepted) {
        // Counted apart from the animation, so a refusal registers even when animations are
        // instant.
        ++m_shakes;
        m_digits.clear();
        m_dots->shake();
    }
    // Released before refresh, which reads it, and before the signal, so a listener can call
    // clear(), which a busy pad ignores.
    m_busy = false;
    refresh();
    emit answered(accepted);
}

// Call after changing m_digits or m_busy; nothing else updates the dots' count or the confirm key.
void PinPad::refresh() {
    m_dots->setFilled(static_cast<int>(m_digits.size()));
    m_ok->setEnabled(m_digits.size() == kLength && !m_busy);
}

void PinPad::keyPressEvent(QKeyEvent* event) {
    const QString text = event->text();
    // Matching the typed text instead of the key code accepts digits from the keypad and from
    // layouts that need Shift for them.
    if (text.size() == 1 && text[0] >= u'0' && text[0] <= u'9') {
        typeDigit(text[0]);
        event->accept();
        return;
    }
    switch (event->key()) {
        case Qt::Key_Backspace:
            if (m_digits.isEmpty()) {
                // With nothing to erase, the key is left to the parent widgets.
                event->ignore();
                return;
            }
            backspace();
            event->accept();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            submit();
            event->accept();
            return;
        default:
            // Unused keys travel up, so Escape can still reach an enclosing Page and leave it.
            event->ignore();
    }
}

void PinPad::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    setFocus(Qt::OtherFocusReason);
}

void PinPad::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        m_dots->update();
        // Disabling gave the keyboard away; typing resumes without a click.
        if (isEnabled() && isVisible()) {
            setFocus(Qt::OtherFocusReason);
        }
    }
}

}  // namespace tambelio
