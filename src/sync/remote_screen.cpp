/*
 * Shows the parkings read from the synchronisation repository as a summary banner and one card
 * each, or a message block when synchronisation is off, the read failed or nothing is published.
 * Control runs from refresh() to the detached coroutine read(), which stores a result or an error
 * and calls showState() to rebuild the column. m_generation ties a read to the moment it started,
 * so a result that arrives after synchronisation was switched on or off is dropped. The column's
 * closing stretch stays last, so a count of 1 means that nothing is shown.
 */
#include "sync/remote_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/app_controller.h"
#include "core/error_hooks.h"
#include "core/errors.h"
#include "core/money.h"
#include "core/sync_port.h"
#include "sync/remote_card.h"
#include "sync/remote_detail_screen.h"
#include "sync/remote_figures.h"
#include "sync/sync_settings_screen.h"
#include "ui/animation.h"
#include "ui/column_scroll.h"
#include "ui/elided_label.h"
#include "ui/empty_state.h"
#include "ui/icons.h"
#include "ui/kpi_tile.h"
#include "ui/list_states.h"
#include "ui/page_navigator.h"
#include "ui/pull_to_refresh.h"
#include "ui/tambelio_theme.h"
#include "ui/text_style.h"
#include "ui/title_bar.h"

namespace tambelio {

namespace {

// The summary over every parking, on the brand gradient.
class SummaryBanner : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // The gradient is built from the current rect(), so it spans the whole banner again after each
    // resize.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(brandGradient(rect()));
        painter.drawRoundedRect(QRectF(rect()), 20, 20);
    }
};

// The key becomes the object name and is read as Latin-1, so it has to stay plain ASCII like the
// callers' literals.
KpiTile* darkTile(const QString& label, qint64 value, char16_t icon, bool money, const char* key) {
    auto* tile = new KpiTile(label, value, icon, money, true);
    tile->setObjectName(QLatin1String(key));
    return tile;
}

}  // namespace

RemoteScreen::RemoteScreen(AppController& controller, QWidget* parent)
    : Page(parent), m_controller(controller) {
    setObjectName(QStringLiteral("remote-screen"));
    setAttribute(Qt::WA_StyledBackground, true);
    setProperty("page", true);

    auto* title = new TitleBar(QStringLiteral("Parkings à distance"), this);
    m_refresh = makeIconButton(icons::kRefresh, QStringLiteral("Actualiser"),
                               QStringLiteral("remote-refresh"));
    connect(m_refresh, &QToolButton::clicked, this, guarded([this] { refresh(); }));
    title->addAction(m_refresh);

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("remote-content"));
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(16, 4, 16, 24);
    m_column->setSpacing(12);
    // This stretch keeps the cards at the top when they don't fill the height. Content is inserted
    // before it, and clearContent() and showState() count on it being the one item that remains.
    m_column->addStretch(1);
    m_scroll = columnScroll(content, this);
    m_scroll->setObjectName(QStringLiteral("remote-scroll"));
    m_states = new ListStates(m_scroll, QStringLiteral("remote"));
    auto* pull = new PullToRefresh(m_scroll);
    connect(pull, &PullToRefresh::refreshRequested, this, guarded([this] { refresh(); }));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(title);
    layout->addWidget(m_scroll, 1);

    auto* reload = new QShortcut(QKeySequence(Qt::Key_F5), this);
    // F5 acts only while the focus is in this page or one of its children, so a page elsewhere in
    // the same window doesn't start a read here.
    reload->setContext(Qt::WidgetWithChildrenShortcut);
    connect(reload, &QShortcut::activated, this, guarded([this] { refresh(); }));

    // Switched on or off meanwhile (from the settings), the screen follows.
    m_wasOff = isOff();
    // The signal comes with each state change, and a push alone passes through syncing to ok or
    // error. Only a crossing between off and any other state matters here; without the comparison,
    // each push would throw the shown parkings away.
    connect(&m_controller.sync(), &SyncPort::updated, this, guarded([this] {
        const bool off = isOff();
        if (off == m_wasOff) {
            return;
        }
        m_wasOff = off;
        // A read still running belongs to the former configuration.
        ++m_generation;
        // The abandoned read no longer matches the generation and so won't clear this flag itself.
        // Left true, it would make refresh() return at once from then on.
        m_reading = false;
        m_parkings.reset();
        m_error.reset();
        // A hidden screen doesn't read yet: with the result and the error both cleared, the next
        // showEvent() starts the read.
        if (!off && isVisible()) {
            refresh();
        } else {
            showState();
        }
    }));
    showState();
}

RemoteScreen::~RemoteScreen() = default;

bool RemoteScreen::isOff() const {
    return m_controller.sync().state() == SyncState::off;
}

// A failed read leaves m_error set, so coming back to the screen shows the error again without a
// new request. The retry button, F5, the refresh button or a pull starts the next read.
void RemoteScreen::showEvent(QShowEvent* event) {
    Page::showEvent(event);
    // The first display, or the first since the synchronisation was switched on.
    if (!isOff() && !m_reading && !m_parkings && !m_error) {
        refresh();
    }
}

void RemoteScreen::refresh() {
    // A read under way answers the refresh too: a second one would only double the requests.
    if (isOff() || m_reading) {
        return;
    }
    // The flag and the waiting state are set before the coroutine starts, because a QCoro task
    // runs at once up to its first suspension. When fetchRemote() throws straight away, read() has
    // already cleared the flag and shown the error by the time detach() is reached.
    const int generation = ++m_generation;
    m_reading = true;
    showState();
    detach(read(generation));
}

QCoro::Task<void> RemoteScreen::read(int generation) {
    // The screen can be destroyed while the read is suspended. After the co_await, nothing may be
    // reached through `this` until the QPointer has been checked.
    QPointer<RemoteScreen> self(this);
    SyncPort& sync = m_controller.sync();
    std::optional<std::vector<RemoteParking>> parkings;
    std::optional<QString> error;
    try {
        // Leaving the view abandons the read.
        parkings = co_await sync.fetchRemote(this);
    } catch (const std::exception& failure) {
        error = errorText(failure);
    }
    // Left meanwhile, or replaced by a later read.
    if (!self || generation != self->m_generation) {
        co_return;
    }
    // One of the two locals is set and the other empty, so assigning both also removes the former
    // outcome: a failed refresh replaces the cards by the error, and a successful one clears an
    // old error.
    self->m_reading = false;
    self->m_parkings = std::move(parkings);
    self->m_error = std::move(error);
    self->showState();
}

// Goes by the layout, so the cards come in display order. The banner and the message block fail
// the cast, and the stretch has no widget, which the cast turns into null as well.
std::vector<RemoteCard*> RemoteScreen::cards() const {
    std::vector<RemoteCard*> found;
    for (int i = 0; i < m_column->count(); ++i) {
        if (auto* card = qobject_cast<RemoteCard*>(m_column->itemAt(i)->widget())) {
            found.push_back(card);
        }
    }
    return found;
}

void RemoteScreen::clearContent() {
    // Everything but the closing stretch goes.
    while (m_column->count() > 1) {
        // takeAt() hands over the layout item but leaves its widget a child of the content, so
        // both need releasing. The widget is hidden now and deleted later, since this can run
        // inside the click handler of a button that belongs to it.
        QLayoutItem* item = m_column->takeAt(0);
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

void RemoteScreen::showState() {
    const bool off = isOff();
    m_refresh->setVisible(!off);
    // True only before the first outcome. A retry after an error is not waiting: the error block
    // stays up until the new read ends.
    const bool waiting = !off && !m_parkings && !m_error;
    m_states->setLoading(waiting);
    // During a later read the former result stays until the new one comes.
    if (!off && m_reading && !waiting && m_column->count() > 1) {
        return;
    }
    clearContent();
    if (off) {
        m_column->insertWidget(
            0, stateBlock(icons::kCloudOff, QStringLiteral("Synchronisation non configurée"),
                          QStringLiteral("Reliez ce téléphone au dépôt GitHub de vos parkings pour "
                                         "suivre les entrées et les recettes de chaque parking à "
                                         "distance."),
                          QStringLiteral("Configurer"), QStringLiteral("remote-configure")));
        return;
    }
    if (m_error) {
        m_column->insertWidget(
            0, stateBlock(icons::kWarning, QStringLiteral("Lecture impossible"), *m_error,
                          QStringLiteral("Réessayer"), QStringLiteral("remote-retry")));
        return;
    }
    if (!m_parkings) {
        return;
    }
    if (m_parkings->empty()) {
        m_column->insertWidget(
            0, stateBlock(icons::kCloud, QStringLiteral("Aucun parking publié"),
                          QStringLiteral("Les parkings apparaissent après leur première "
                                         "synchronisation."),
                          QString(), QString()));
        return;
    }
    // The banner takes index 0 and the cards follow, each insertion pushing the stretch down. The
    // first card is thus inserted at position 1 but named "remote-card-0".
    int position = 0;
    QWidget* summary = banner(*m_parkings);
    m_column->insertWidget(position++, summary);
    summary->show();
    entrance(summary, 0);
    // Taken once, so that all cards are measured against the same moment.
    const LocalDateTime now = m_controller.clock()();
    for (std::size_t i = 0; i < m_parkings->size(); ++i) {
        // Looked up when tapped: the cards are rebuilt whenever the parkings change.
        auto* card = new RemoteCard((*m_parkings)[i], now, guarded([this, i] {
                                        // The list may have been reset or become shorter since the
                                        // card was built, so the index is checked again before
                                        // use.
                                        if (m_parkings && i < m_parkings->size()) {
                                            detach(openDetail((*m_parkings)[i]));
                                        }
                                    }));
        card->setObjectName(QStringLiteral("remote-card-%1").arg(position - 1));
        m_column->insertWidget(position, card);
        card->show();
        entrance(card, position);
        ++position;
    }
}

// An empty action gives a block without a button. The key serves both as the button's object name
// and as the choice of what a click does: "remote-configure" opens the settings, any other key
// starts a read.
QWidget* RemoteScreen::stateBlock(char16_t icon, const QString& title, const QString& message,
                                  const QString& action, const QString& key) {
    auto* block = new QWidget;
    block->setObjectName(QStringLiteral("remote-state"));
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(8, 48, 8, 8);
    column->setSpacing(16);
    auto* state = new EmptyState(icon, title, message, block);
    state->setObjectName(QStringLiteral("remote-empty"));
    column->addWidget(state);
    if (!action.isEmpty()) {
        auto* button = new QPushButton(action, block);
        button->setObjectName(key);
        button->setCursor(Qt::PointingHandCursor);
        button->setMinimumWidth(180);
        connect(button, &QPushButton::clicked, this, guarded([this, key] {
                    if (key == u"remote-configure") {
                        emit configureRequested();
                        detach(openSettings());
                    } else {
                        refresh();
                    }
                }));
        column->addWidget(button, 0, Qt::AlignHCenter);
    }
    block->show();
    return block;
}

QWidget* RemoteScreen::banner(const std::vector<RemoteParking>& parkings) {
    // The figures come from other installations' files: huge ones stop at the limit instead of
    // wrapping round to a negative total.
    qint64 inside = 0;
    qint64 today = 0;
    qint64 month = 0;
    qint64 unreadable = 0;
    for (const RemoteParking& parking : parkings) {
        inside = saturatingAdd(inside, parking.stats.inside);
        today = saturatingAdd(today, parking.stats.todayTotal);
        month = saturatingAdd(month, parking.stats.monthTotal);
        // A negative count is taken as 0, so it can't cancel another parking's unreadable files: 2
        // and -1 give 2, not 1.
        unreadable += std::max(parking.unreadableFiles, 0);
    }
    auto* box = new SummaryBanner;
    box->setObjectName(QStringLiteral("remote-banner"));
    const auto count = static_cast<qint64>(parkings.size());
    auto* heading = new QLabel(QString::number(count) + QStringLiteral(" parking") +
                                   (count >= 2 ? QStringLiteral("s") : QString()),
                               box);
    heading->setObjectName(QStringLiteral("remote-count"));
    setTextStyle(heading, 20, QFont::ExtraBold, Qt::white);

    auto* tiles = new QHBoxLayout;
    tiles->setSpacing(10);
    tiles->addWidget(
        darkTile(QStringLiteral("Présents"), inside, icons::kLocalParking, false, "remote-inside"),
        1);
    tiles->addWidget(
        darkTile(QStringLiteral("Aujourd'hui"), today, icons::kToday, true, "remote-today"), 1);
    tiles->addWidget(
        darkTile(QStringLiteral("Ce mois"), month, icons::kEvent, true, "remote-month"), 1);

    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(14);
    column->addWidget(heading);
    // The totals below leave those files out: said before them.
    const QString incomplete = incompleteNotice(unreadable);
    // An empty notice adds no line, and the tiles then follow the heading directly.
    if (!incomplete.isEmpty()) {
        const QColor warning = QColor::fromRgb(colors::kErrorOnDark);
        auto* icon = new QLabel(glyph(icons::kWarning), box);
        icon->setObjectName(QStringLiteral("remote-banner-incomplete-icon"));
        icon->setFont(iconFont(16));
        setTextColor(icon, warning);
        auto* text = new ElidedLabel(incomplete, box);
        text->setObjectName(QStringLiteral("remote-banner-incomplete"));
        setTextStyle(text, 13, QFont::DemiBold, warning);
        auto* line = new QHBoxLayout;
        line->setSpacing(6);
        line->addWidget(icon, 0, Qt::AlignVCenter);
        line->addWidget(text, 1);
        column->addLayout(line);
    }
    column->addLayout(tiles);
    return box;
}

// The parking is passed by value: moving it into the page leaves the entry in m_parkings intact,
// and a later read that replaces the list doesn't reach into this call.
QCoro::Task<void> RemoteScreen::openDetail(RemoteParking parking) {
    QCoro::Task<QVariant> shown =
        pushPage(this, new RemoteDetailScreen(std::move(parking), m_controller.clock()()));
    co_await std::move(shown);
}

QCoro::Task<void> RemoteScreen::openSettings() {
    QCoro::Task<QVariant> shown = pushPage(this, new SyncSettingsScreen(m_controller));
    co_await std::move(shown);
}

}  // namespace tambelio
