#pragma once

#include <QWidget>

class QVBoxLayout;

namespace tambelio {

class ElidedLabel;

// A list section's title: upper case, small, heavy, grey, slightly spaced, with an optional
// widget (a button) at the right end of the line.
class SectionLabel : public QWidget {
    Q_OBJECT
public:
    explicit SectionLabel(const QString& text, QWidget* trailing = nullptr,
                          QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    QWidget* trailing() const { return m_trailing; }

private:
    ElidedLabel* m_text;
    QWidget* m_trailing;
};

// Adds a titled block to a page's column: the title, 8 px, then `body`.
void addTitledSection(QVBoxLayout* column, const QString& title, QWidget* body);

}  // namespace tambelio
