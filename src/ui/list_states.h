#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QAbstractScrollArea;
class QVBoxLayout;

namespace tambelio {

class EmptyState;
class Spinner;

// What a list shows instead of rows: a spinner while it loads, an empty state when it has
// none, the error when it could not be read. Both lie on the list's viewport and let taps through,
// so that the list can still be pulled down to reload.
class ListStates : public QObject {
    Q_OBJECT
public:
    // Element keys: `<prefix>-spinner` and `<prefix>-empty`.
    ListStates(QAbstractScrollArea* list, const QString& prefix);

    void setLoading(bool loading);
    // Shows `state` in place of any former one (taking it); null shows none.
    void setEmpty(EmptyState* state);
    // Shows why the list could not be read, and how to try again, in place of any former state.
    void setFailure(const QString& error);
    EmptyState* empty() const { return m_empty; }
    Spinner* spinner() const { return m_spinner; }

private:
    QString m_prefix;
    QVBoxLayout* m_layout;
    Spinner* m_spinner;
    QPointer<EmptyState> m_empty;
};

}  // namespace tambelio
