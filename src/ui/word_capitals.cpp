#include "ui/word_capitals.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>

namespace tambelio {

namespace {

class WordCapitals : public QObject {
public:
    explicit WordCapitals(QLineEdit* field) : QObject(field), m_field(field) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != m_field || event->type() != QEvent::KeyPress || m_rewriting) {
            return false;
        }
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        if (text.size() != 1 || !text.front().isLower() || !atWordStart()) {
            return false;
        }
        QKeyEvent upper(QEvent::KeyPress, key->key(), key->modifiers(), text.toUpper(),
                        key->isAutoRepeat(), static_cast<ushort>(key->count()));
        m_rewriting = true;
        QCoreApplication::sendEvent(m_field, &upper);
        m_rewriting = false;
        key->setAccepted(upper.isAccepted());
        return true;
    }

private:
    // Where the next typed letter lands: the start of the text or right after a space.
    bool atWordStart() const {
        const QString text = m_field->text();
        const int at =
            m_field->hasSelectedText() ? m_field->selectionStart() : m_field->cursorPosition();
        return at == 0 || text.at(at - 1).isSpace();
    }

    QLineEdit* m_field;
    bool m_rewriting = false;
};

}  // namespace

void capitaliseWords(QLineEdit* field) {
    field->installEventFilter(new WordCapitals(field));
}

}  // namespace tambelio
