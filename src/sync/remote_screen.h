#pragma once

#include <QCoroTask>
#include <optional>
#include <vector>

#include "core/remote_parking.h"
#include "ui/page.h"

class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace tambelio {

class AppController;
class ListStates;
class RemoteCard;

// Every parking published to the synchronisation repository: a summary over all of them, then
// one card per parking. Each refresh starts a new read; the latest read's result is shown.
class RemoteScreen : public Page {
    Q_OBJECT
public:
    explicit RemoteScreen(AppController& controller, QWidget* parent = nullptr);
    ~RemoteScreen() override;

    // Starts a new read, which replaces any read still running. Nothing while not configured.
    void refresh();
    // Reads started so far, and whether the latest one still runs.
    int reads() const { return m_generation; }
    bool isReading() const { return m_reading; }
    // What the latest finished read gave: parkings, or an error; none before the first.
    const std::optional<std::vector<RemoteParking>>& parkings() const { return m_parkings; }
    const std::optional<QString>& error() const { return m_error; }
    std::vector<RemoteCard*> cards() const;

signals:
    // "Configurer" was chosen: the synchronisation settings should open.
    void configureRequested();

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool isOff() const;
    QCoro::Task<void> read(int generation);
    QCoro::Task<void> openDetail(RemoteParking parking);
    QCoro::Task<void> openSettings();
    // Rebuilds the content for the sync state and the latest result.
    void showState();
    void clearContent();
    QWidget* stateBlock(char16_t icon, const QString& title, const QString& message,
                        const QString& action, const QString& key);
    QWidget* banner(const std::vector<RemoteParking>& parkings);

    AppController& m_controller;
    int m_generation = 0;
    bool m_reading = false;
    bool m_wasOff = false;
    std::optional<std::vector<RemoteParking>> m_parkings;
    std::optional<QString> m_error;

    QToolButton* m_refresh;
    QScrollArea* m_scroll;
    QVBoxLayout* m_column;
    ListStates* m_states;
};

}  // namespace tambelio
