/*
 * Lays the suffix over the line edit as a child label, so the text itself holds digits only and
 * parses straight into an amount. The right text margin reserves the label's width, and the label
 * is put back at the right edge when the field's size or font changes. Its colour follows the
 * enabled state.
 */
#include "ui/price_field.h"

#include <QEvent>
#include <QLabel>
#include <QRegularExpressionValidator>

#include "ui/tambelio_theme.h"
#include "ui/text_style.h"

namespace tambelio {

namespace {
constexpr int kWidth = 128;
// The style sheet's inner padding of text fields.
constexpr int kPadding = 12;
constexpr QRgb kDisabledText = 0xFF9CA3AF;
}  // namespace

PriceField::PriceField(Money value, QWidget* parent)
    : QLineEdit(QString::number(value), parent), m_suffix(new QLabel(QStringLiteral(" F"), this)) {
    setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(kMaxDigits)), this));
    // The validator judges only what the user types or pastes; the length limit also cuts text set
    // from code.
    setMaxLength(kMaxDigits);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setInputMethodHints(Qt::ImhDigitsOnly);
    setFixedWidth(kWidth);
    m_suffix->setObjectName(QStringLiteral("price-suffix"));
    // Clicks on the suffix have to reach the line edit, which places the cursor.
    m_suffix->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_suffix->setFont(font());
    setTextMargins(0, 0, m_suffix->sizeHint().width(), 0);
    paintSuffix();
    placeSuffix();
}

Money PriceField::value() const {
    bool ok = false;
    // The conversion fails on an empty text, which is how an empty field comes to read as 0.
    const Money number = text().toLongLong(&ok);
    return ok ? number : 0;
}

void PriceField::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    placeSuffix();
}

void PriceField::changeEvent(QEvent* event) {
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        paintSuffix();
    } else if (event->type() == QEvent::FontChange) {
        m_suffix->setFont(font());
        setTextMargins(0, 0, m_suffix->sizeHint().width(), 0);
        placeSuffix();
    }
}

void PriceField::placeSuffix() {
    const QSize size = m_suffix->sizeHint();
    // In a field 128 wide, a label 14 wide starts at 128 - 12 - 14 = 102.
    m_suffix->setGeometry(width() - kPadding - size.width(), (height() - size.height()) / 2,
                          size.width(), size.height());
}

void PriceField::paintSuffix() {
    setTextColor(m_suffix, QColor::fromRgb(isEnabled() ? colors::kNeutralText : kDisabledText));
}

}  // namespace tambelio
