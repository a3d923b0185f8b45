/*
 * Watches a line edit's key presses and replaces a lower-case letter that starts a word with its
 * capital. The filter is a child of the field and goes with it.
 */
#include "ui/word_capitals.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

namespace tambelio {

namespace {

class WordCapitals : public QObject {
public:
    explicit WordCapitals(QLineEdit* field) : QObject(field), m_field(field) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != m_field || event->type() != QEvent::KeyPress) {
            return false;
        }
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Shortcuts, and keys that give no single lower-case letter, go on to the field untouched.
        if (text.size() != 1 || !text[0].isLower() ||
            (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
            return false;
        }
        // Typing replaces a selection, so the letter will land at the selection's start, wherever
        // the cursor is.
        const int start =
            m_field->hasSelectedText() ? m_field->selectionStart() : m_field->cursorPosition();
        if (start > 0 && !m_field->text().at(start - 1).isSpace()) {
            return false;
        }
        // The same key with its capital, so that the field's own rules (length, undo) apply.
        QKeyEvent capital(QEvent::KeyPress, key->key(), key->modifiers(), text.toUpper(),
                          key->isAutoRepeat(), static_cast<ushort>(key->count()));
        // The new event meets this filter again: an "E" made from "e" is not lower case, so it
        // goes through to the field.
        QApplication::sendEvent(m_field, &capital);
        return true;
    }

private:
    QLineEdit* m_field;
};

}  // namespace

void capitaliseWords(QLineEdit* field) {
    field->installEventFilter(new WordCapitals(field));
}

}  // namespace tambelio
