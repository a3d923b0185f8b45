/*
 * Draws a ticket as a strip of receipt paper: text rows, the QR code, then the footer rows.
 * TicketView turns the document's lines into printed rows for the given paper width, stacks two
 * row widgets around a TicketQrView, and paints the torn paper behind them. Sizes run from the
 * inside out: rows and code report fixed sizes, and the layout fixes the strip around them. Row
 * heights and cell widths are computed both for the size and for painting, and the two must agree.
 */
#include "tickets/ticket_view.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "ui/tambelio_theme.h"

namespace tambelio {

namespace {

// One column of a normal-size row; a double-size row uses two.
constexpr int kCell = 9;
// Like kCell, doubled for a large row.
constexpr int kRowHeight = 20;
constexpr int kFontPixels = 15;
constexpr int kPaperMarginX = 20;
constexpr int kPaperMarginY = 26;
// Depth and width of the teeth of the torn edges.
constexpr int kTooth = 6;
// The code is made at least this wide, in whole modules of no less than kQrMinModule pixels.
constexpr int kQrTargetSide = 240;
constexpr int kQrMinModule = 4;

// One ticket line may give several printed rows, depending on how many columns the paper has.
QList<PrintedRow> rowsOf(const std::vector<TicketLine>& lines, PaperWidth paper) {
    const TicketTextRenderer renderer(paper);
    QList<PrintedRow> rows;
    for (const TicketLine& line : lines) {
        rows.append(renderer.printedRows(line));
    }
    return rows;
}

QFont ticketFont(bool bold, bool large) {
    QFont font;
    // Any of these reads as a receipt; the rows are drawn cell by cell, so a proportional
    // fallback keeps the columns too.
    font.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Consolas"),
                      QStringLiteral("Liberation Mono"), QStringLiteral("Courier New"),
                      QStringLiteral("monospace")});
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    // Doubled along with the cell and the row height, so that a large character fills its cell as
    // a normal one does.
    font.setPixelSize(large ? 2 * kFontPixels : kFontPixels);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    return font;
}

// Printed rows in fixed columns, aligned as the printer aligns them.
class TicketRowsView : public QWidget {
public:
    TicketRowsView(QList<PrintedRow> rows, int columns, QWidget* parent)
        : QWidget(parent), m_rows(std::move(rows)), m_columns(columns) {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    // Must add up the same heights as paintEvent(), or the last rows would be cut off. Two normal
    // rows and a large one make 20 + 20 + 40 = 80.
    QSize sizeHint() const override {
        int height = 0;
        for (const PrintedRow& row : m_rows) {
            height += row.large ? 2 * kRowHeight : kRowHeight;
        }
        return {m_columns * kCell, height};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setPen(QColor::fromRgb(colors::kInk));
        const int width = m_columns * kCell;
        int top = 0;
        for (const PrintedRow& row : m_rows) {
            const int cell = row.large ? 2 * kCell : kCell;
            const int height = row.large ? 2 * kRowHeight : kRowHeight;
            // With 32 columns the width is 288. Ten large characters use 10 * 18 = 180, so a
            // centred row starts at 54 and a right-aligned one at 108.
            const int used = static_cast<int>(row.text.size()) * cell;
            int left = 0;
            if (row.align == TicketAlign::center) {
                left = (width - used) / 2;
            } else if (row.align == TicketAlign::right) {
                left = width - used;
            }
            painter.setFont(ticketFont(row.bold, row.large));
            for (qsizetype i = 0; i < row.text.size(); ++i) {
                // A space draws nothing but keeps its cell, since the position comes from the
                // index.
                if (row.text[i] == u' ') {
                    continue;
                }
                painter.drawText(QRect(left + static_cast<int>(i) * cell, top, cell, height),
                                 Qt::AlignCenter, QString(row.text[i]));
            }
            top += height;
        }
    }

private:
    QList<PrintedRow> m_rows;
    int m_columns;
};

}  // namespace

// ----- QR code

TicketQrView::TicketQrView(const QString& payload, QWidget* parent)
    : QWidget(parent), m_symbol(payload) {
    setObjectName(QStringLiteral("ticket-qr"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Keeps the division below valid should the symbol have no width.
    const int side = std::max(1, m_symbol.widthWithQuietZone());
    // Rounds up to reach the target side: 37 modules give (240 + 36) / 37 = 7 pixels each, 259 in
    // all. For 100 modules the result is 3, raised to 4, and the code grows to 400.
    m_module = std::max(kQrMinModule, (kQrTargetSide + side - 1) / side);
    setAccessibleName(QStringLiteral("QR code du ticket"));
}

QSize TicketQrView::sizeHint() const {
    const int side = m_symbol.widthWithQuietZone() * m_module;
    return {side, side};
}

void TicketQrView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Painted even for an empty symbol, which then leaves a white square.
    painter.fillRect(rect(), Qt::white);
    if (m_symbol.isEmpty()) {
        return;
    }
    // Whole device pixels per module, whatever the scale: a module never blurs into two.
    const qreal ratio = painter.device()->devicePixelRatioF();
    // A module of 7 at a scale of 1.25 is 8.75 device pixels and becomes 8. The tiny addition
    // keeps a product that falls just short of a whole number from losing a pixel.
    const int devicePixels = std::max(1, static_cast<int>(std::floor(m_module * ratio + 1e-6)));
    QImage image = m_symbol.toImage(devicePixels);
    // Rounding down can leave the image smaller than the widget. The spare device pixels are
    // halved as integers, then divided by the ratio, so the centred image still starts on a whole
    // device pixel.
    const int spareX = static_cast<int>(std::floor(width() * ratio)) - image.width();
    const int spareY = static_cast<int>(std::floor(height() * ratio)) - image.height();
    // Makes one image pixel cover one device pixel; without it the painter would enlarge the image
    // by the ratio.
    image.setDevicePixelRatio(ratio);
    painter.drawImage(QPointF(std::max(0, spareX / 2) / ratio, std::max(0, spareY / 2) / ratio),
                      image);
}

// ----- ticket

TicketView::TicketView(TicketDocument document, PaperWidth paper, QWidget* parent)
    : QWidget(parent),
      m_document(std::move(document)),
      m_paper(paper),
      m_before(rowsOf(m_document.lines, paper)),
      m_after(rowsOf(m_document.footer, paper)) {
    // The printer ends the code with a line feed: an empty row before the footer.
    m_after.prepend(PrintedRow{.text = {}, .align = TicketAlign::center});
    setObjectName(QStringLiteral("ticket-view"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Ticket ") + m_document.number);
    // Both row widgets get the same column count, so the text above and below the code shares its
    // margins.
    const int cols = columns(paper);
    auto* before = new TicketRowsView(m_before, cols, this);
    before->setObjectName(QStringLiteral("ticket-rows"));
    m_code = new TicketQrView(m_document.qrPayload, this);
    auto* after = new TicketRowsView(m_after, cols, this);
    after->setObjectName(QStringLiteral("ticket-footer"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kPaperMarginX, kPaperMarginY, kPaperMarginX, kPaperMarginY);
    layout->setSpacing(0);
    // Holds the widget at the size its contents need, so the surrounding layout cannot stretch the
    // paper.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(before, 0, Qt::AlignHCenter);
    layout->addSpacing(6);
    layout->addWidget(m_code, 0, Qt::AlignHCenter);
    layout->addWidget(after, 0, Qt::AlignHCenter);
}

// Paints only the paper; the rows and the code are child widgets drawn on top of it.
void TicketView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A strip torn off the roll: straight sides, toothed top and bottom.
    const QRectF paper = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath outline;
    // A widget 328 wide leaves 326 for the paper, which gives 326 / 12 = 27 teeth. The step of
    // about 12.07 spreads the remainder, so the last tooth ends at the right edge. A very narrow
    // strip still gets one tooth.
    const int teeth = std::max(1, static_cast<int>(paper.width()) / (2 * kTooth));
    const qreal step = paper.width() / teeth;
    outline.moveTo(paper.left(), paper.top() + kTooth);
    for (int i = 0; i < teeth; ++i) {
        const qreal x = paper.left() + i * step;
        outline.lineTo(x + step / 2, paper.top());
        outline.lineTo(x + step, paper.top() + kTooth);
    }
    outline.lineTo(paper.right(), paper.bottom() - kTooth);
    // Runs from right to left, so that the bottom edge continues the path from the right side and
    // closing it draws the left side.
    for (int i = teeth - 1; i >= 0; --i) {
        const qreal x = paper.left() + i * step;
        outline.lineTo(x + step / 2, paper.bottom());
        outline.lineTo(x, paper.bottom() - kTooth);
    }
    outline.closeSubpath();
    painter.setPen(QPen(QColor::fromRgb(colors::kHairline), 1));
    painter.setBrush(Qt::white);
    painter.drawPath(outline);
}

}  // namespace tambelio
