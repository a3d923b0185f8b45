/*
 * Draws a card with an icon, two lines of help and a line edit, and turns Enter in that edit into
 * a codeSubmitted signal. An event filter sees each key before the field does and clears the code
 * last set by showCode when the next one starts. m_shown holds that code, so the filter and isIdle
 * can tell it from typed text, while m_enabled gates both the filter and submit. Showing the
 * widget or enabling input again puts the focus in the field.
 */
#include "tickets/desktop_scan_input.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "core/error_hooks.h"
#include "ui/icons.h"
#include "ui/tambelio_theme.h"
#include "ui/text_style.h"

namespace tambelio {

namespace {

constexpr int kMargin = 16;
constexpr qreal kRadius = 24.0;

// A line edit with a ticket icon drawn inside its left padding (the theme leaves the room).
class TicketField : public QLineEdit {
public:
    explicit TicketField(QWidget* parent) : QLineEdit(parent), m_icon(new QLabel(this)) {
        QFont font = iconFont(26);
        font.setWeight(QFont::Normal);
        m_icon->setFont(font);
        m_icon->setText(glyph(icons::kConfirmationNumber));
        // A click on the icon goes through to the line edit beneath, so it focuses the field as a
        // click beside it would.
        m_icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Inside a line edit a label would take the text colour of the field's base.
        m_icon->setForegroundRole(QPalette::WindowText);
        setTextColor(m_icon, QColor::fromRgb(colors::kBrandLight));
        m_icon->adjustSize();
    }

protected:
    // The label sits in no layout, so it has to be centred by hand whenever the field changes
    // height.
    void resizeEvent(QResizeEvent* event) override {
        QLineEdit::resizeEvent(event);
        m_icon->move(16, (height() - m_icon->height()) / 2);
    }

private:
    QLabel* m_icon;
};

}  // namespace

DesktopScanInput::DesktopScanInput(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("scan-input"));

    auto* column = new QWidget(this);
    column->setMaximumWidth(kColumnWidth);
    auto* icon = new QLabel(glyph(icons::kQrScanner), column);
    icon->setObjectName(QStringLiteral("scan-icon"));
    icon->setFont(iconFont(96));
    setTextColor(icon, QColor::fromRgb(colors::kAmber));
    icon->setAlignment(Qt::AlignCenter);
    auto* title = new QLabel(QStringLiteral("Scannez le ticket avec la douchette"), column);
    title->setObjectName(QStringLiteral("scan-title"));
    setTextStyle(title, 20, QFont::Bold, Qt::white);
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    auto* line = new QLabel(QStringLiteral("ou tapez son numéro puis Entrée"), column);
    line->setObjectName(QStringLiteral("scan-line"));
    setTextStyle(line, 14, QFont::Normal, QColor::fromRgba(colors::kOnDarkSoft));
    line->setAlignment(Qt::AlignCenter);
    line->setWordWrap(true);

    m_field = new TicketField(column);
    m_field->setObjectName(QStringLiteral("scan-field"));
    m_field->setPlaceholderText(QStringLiteral("PCA-000125"));
    m_field->setInputMethodHints(Qt::ImhPreferUppercase | Qt::ImhNoPredictiveText);
    m_field->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    connect(m_field, &QLineEdit::returnPressed, this, guarded([this] { submit(); }));
    // The filter runs before the field handles the key, which lets it empty the field in time for
    // that key to be inserted.
    m_field->installEventFilter(this);

    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(10);
    columnLayout->addWidget(icon);
    columnLayout->addSpacing(6);
    columnLayout->addWidget(title);
    columnLayout->addWidget(line);
    columnLayout->addSpacing(18);
    columnLayout->addWidget(m_field);

    auto* row = new QHBoxLayout;
    row->addStretch();
    // The stretch factor of 1 against 0 for the spacers gives the column the width first; only
    // what exceeds kColumnWidth goes to the two sides.
    row->addWidget(column, 1);
    row->addStretch();
    auto* layout = new QVBoxLayout(this);
    // The card is painted kMargin inside the widget, so the content starts 40 pixels from the
    // widget's side edges but 24 from the card's.
    layout->setContentsMargins(kMargin + 24, kMargin + 16, kMargin + 24, kMargin + 16);
    layout->addStretch();
    layout->addLayout(row);
    layout->addStretch();
    // Focus given to this widget as a whole lands in the field.
    setFocusProxy(m_field);
}

void DesktopScanInput::setInputEnabled(bool enabled) {
    // A repeated call with the same state must not pull the focus back to the field.
    if (enabled == m_enabled) {
        return;
    }
    m_enabled = enabled;
    // Read-only rather than disabled: the field keeps the keyboard focus, so the keys of a
    // scan made while a result is shown cannot reach the buttons around it.
    m_field->setReadOnly(!enabled);
    if (enabled) {
        m_field->setFocus(Qt::OtherFocusReason);
    }
}

void DesktopScanInput::showCode(const QString& text) {
    // Kept for the comparisons in isIdle and eventFilter, which have no other way to know who
    // wrote the text.
    m_shown = text;
    m_field->setText(text);
    m_field->selectAll();
}

bool DesktopScanInput::isIdle() const {
    return m_field->text().isEmpty() || m_field->text() == m_shown;
}

bool DesktopScanInput::eventFilter(QObject* watched, QEvent* event) {
    // The code shown gives way to the first character of the next one, selected or not (a
    // field that lost the focus lost its selection too).
    if (watched == m_field && event->type() == QEvent::KeyPress && m_enabled &&
        !m_shown.isEmpty() && m_field->text() == m_shown) {
        // Shift or an arrow key gives no text, and Enter gives a control character, so none of
        // them clears the field. Enter on a code still shown therefore submits it again.
        const QString text = static_cast<QKeyEvent*>(event)->text();
        if (!text.isEmpty() && text.front().isPrint()) {
            // The key itself is not consumed: with "PCA-000125" shown, typing "P" clears the field
            // and then leaves "P" in it.
            m_field->clear();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void DesktopScanInput::submit() {
    // A read-only field still emits returnPressed, so the Enter that ends a scan has to be stopped
    // here.
    if (!m_enabled) {
        return;
    }
    const QString code = m_field->text().trimmed();
    if (code.isEmpty()) {
        return;
    }
    emit codeSubmitted(code);
}

void DesktopScanInput::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_field->setFocus(Qt::OtherFocusReason);
}

void DesktopScanInput::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(kMargin, kMargin, -kMargin, -kMargin);
    QLinearGradient gradient(card.topLeft(), card.bottomLeft());
    gradient.setColorAt(0.0, QColor::fromRgb(colors::kBrandNavy));
    gradient.setColorAt(1.0, QColor::fromRgb(colors::kBrandDark));
    QPainterPath path;
    path.addRoundedRect(card, kRadius, kRadius);
    painter.fillPath(path, gradient);
}

}  // namespace tambelio
