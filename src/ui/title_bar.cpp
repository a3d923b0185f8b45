/*
 * Lays out a page's top bar: back button, optional icon, title, then actions. The bar isn't handed
 * its page; it looks for the nearest Page among its ancestors, at show time to tie the back button
 * to that page's pushed and busy state, and at each click to call goBack(). Without such an
 * ancestor the button stays hidden.
 */
#include "ui/title_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QToolButton>

#include "ui/elided_label.h"
#include "ui/icons.h"
#include "ui/page.h"
#include "ui/text_style.h"

namespace tambelio {

QToolButton* makeIconButton(char16_t code, const QString& tooltip, const QString& key,
                            QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(key);
    button->setProperty("iconButton", true);
    button->setText(glyph(code));
    button->setFont(iconFont(24));
    button->setToolTip(tooltip);
    // The button's text is an icon glyph, so screen readers need the tooltip's words instead.
    button->setAccessibleName(tooltip);
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoRaise(true);
    button->setFixedSize(40, 40);
    return button;
}

TitleBar::TitleBar(const QString& title, QWidget* parent)
    : QWidget(parent), m_actions(new QHBoxLayout) {
    setObjectName(QStringLiteral("title-bar"));
    // A QWidget subclass doesn't paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground, true);
    setFixedHeight(kHeight);
    m_back =
        makeIconButton(icons::kArrowBack, QStringLiteral("Retour"), QStringLiteral("back"), this);
    m_back->hide();
    m_leading = new QLabel(this);
    m_leading->setObjectName(QStringLiteral("title-icon"));
    m_leading->setFont(iconFont(24));
    m_leading->hide();
    m_title = new ElidedLabel(title, this);
    m_title->setObjectName(QStringLiteral("title"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 0, 8, 0);
    layout->setSpacing(4);
    layout->addWidget(m_back);
    layout->addSpacing(8);
    layout->addWidget(m_leading);
    layout->addWidget(m_title, 1);
    m_actions->setSpacing(2);
    // Gives the parentless m_actions an owner; widgets passed to addAction then become children of
    // the bar.
    layout->addLayout(m_actions);
    connect(m_back, &QToolButton::clicked, this, [this] {
        for (QWidget* w = parentWidget(); w != nullptr; w = w->parentWidget()) {
            if (auto* page = qobject_cast<Page*>(w)) {
                page->goBack();
                return;
            }
        }
    });
}

void TitleBar::setTitle(const QString& title) {
    m_title->setText(title);
}

void TitleBar::setLeadingIcon(char16_t code, const QColor& color) {
    m_leading->setText(glyph(code));
    setTextColor(m_leading, color);
    m_leading->show();
}

void TitleBar::setOnDark() {
    setProperty("onDark", true);
    m_back->setProperty("onDark", true);
    for (QWidget* w : {static_cast<QWidget*>(this), static_cast<QWidget*>(m_back),
                       static_cast<QWidget*>(m_title)}) {
        // Qt doesn't re-evaluate style sheet rules when a dynamic property changes, so each widget
        // is polished again. The title has no such property itself, but a rule can reach it
        // through the bar's.
        w->style()->unpolish(w);
        w->style()->polish(w);
    }
}

QString TitleBar::title() const {
    return m_title->text();
}

void TitleBar::addAction(QWidget* action) {
    m_actions->addWidget(action);
}

void TitleBar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    followPage();
}

void TitleBar::followPage() {
    for (QWidget* w = parentWidget(); w != nullptr; w = w->parentWidget()) {
        if (auto* page = qobject_cast<Page*>(w)) {
            // The signals report only later changes, so the current state is read here too.
            m_back->setVisible(page->isPushed());
            // This runs at every show; UniqueConnection keeps repeated shows from stacking up
            // connections.
            connect(page, &Page::pushedChanged, m_back, &QWidget::setVisible, Qt::UniqueConnection);
            connect(page, &Page::busyChanged, m_back, &QWidget::setDisabled, Qt::UniqueConnection);
            m_back->setDisabled(page->isBusy());
            return;
        }
    }
}

}  // namespace tambelio
