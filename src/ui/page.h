#pragma once

#include <QVariant>
#include <QWidget>
#include <memory>

namespace tambelio {

class ResultChannel;

// A full page. Pushed on a PageNavigator it can be left with the back action (the title
// bar's arrow, Escape, the mouse's back button) unless it is busy, or closed with a result.
class Page : public QWidget {
    Q_OBJECT
public:
    explicit Page(QWidget* parent = nullptr);
    ~Page() override;

    bool isBusy() const { return m_busy; }
    // A busy page refuses the back action (a save or a print is running).
    void setBusy(bool busy);

    // The back action: closes the page without result, unless it refuses. True when closed.
    bool goBack();
    // Closes the page with `result`; the flow that pushed it resumes.
    void finish(const QVariant& result = {});

    bool isPushed() const { return m_pushed; }
    std::shared_ptr<ResultChannel> channel() const { return m_channel; }

signals:
    void busyChanged(bool busy);
    void pushedChanged(bool pushed);
    void finished();

protected:
    // Whether the back action may close the page now; by default, when it is not busy.
    virtual bool mayGoBack() const { return !m_busy; }
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    friend class PageNavigator;
    void setPushed(bool pushed);

    std::shared_ptr<ResultChannel> m_channel;
    bool m_busy = false;
    bool m_pushed = false;
};

}  // namespace tambelio
