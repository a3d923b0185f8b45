/*
 * An event filter swallows a lower-case key press at the start of a line edit and sends the field
 * an upper-case copy, so that the field still does the insertion itself.
 */
#include "ui/first_capital.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>

namespace tambelio {

namespace {

class FirstCapital : public QObject {
public:
    explicit FirstCapital(QLineEdit* field) : QObject(field), m_field(field) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != m_field || event->type() != QEvent::KeyPress || m_rewriting) {
            return false;
        }
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        if (text.size() != 1 || !text.front().isLower() || !atStart()) {
            return false;
        }
        QKeyEvent upper(QEvent::KeyPress, key->key(), key->modifiers(), text.toUpper(),
                        key->isAutoRepeat(), static_cast<ushort>(key->count()));
        // The copy comes back through this filter before sendEvent returns. Without the flag, a
        // lower-case letter that has no upper-case form would be sent again endlessly.
        m_rewriting = true;
        QCoreApplication::sendEvent(m_field, &upper);
        m_rewriting = false;
        // An ignored press must stay ignored, so that Qt still offers it to the parents.
        key->setAccepted(upper.isAccepted());
        return true;
    }

private:
    // Whether the next typed letter starts the name: nothing but spaces before it (they are
    // trimmed when the name is saved).
    bool atStart() const {
        // Typing replaces a selection, so the letter lands where the selection starts.
        const int at =
            m_field->hasSelectedText() ? m_field->selectionStart() : m_field->cursorPosition();
        return m_field->text().left(at).trimmed().isEmpty();
    }

    QLineEdit* m_field;
    bool m_rewriting = false;
};

}  // namespace

void capitaliseFirstLetter(QLineEdit* field) {
    field->installEventFilter(new FirstCapital(field));
}

}  // namespace tambelio
