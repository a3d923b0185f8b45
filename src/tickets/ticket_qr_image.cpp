/*
 * Encodes a payload once, in the constructor, into a row-by-row grid of dark flags, from which
 * toImage paints a bitmap at the requested scale. A failed encoding leaves the width at 0, the
 * state that isEmpty() tests.
 */
#include "tickets/ticket_qr_image.h"

#include <qrencode.h>

#include <algorithm>
#include <memory>

#include "tickets/printer_ascii.h"

namespace tambelio {

TicketQrSymbol::TicketQrSymbol(const QString& payload) {
    // The bytes the printer stores: printer ASCII, one byte per unit, control bytes kept.
    const QByteArray data = toPrinterAscii(payload).toLatin1();
    // Version 0 lets the library pick the smallest symbol that fits; the unique_ptr frees it on
    // either way out.
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(static_cast<int>(data.size()),
                          reinterpret_cast<const unsigned char*>(data.constData()), 0,
                          QR_ECLEVEL_M),
        &QRcode_free);
    if (!code) {
        return;
    }
    m_width = code->width;
    m_dark.resize(static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_width));
    for (std::size_t i = 0; i < m_dark.size(); ++i) {
        // Bit 0 of each byte is the module's colour; the other bits describe its role.
        m_dark[i] = (code->data[i] & 0x01) != 0;
    }
}

QImage TicketQrSymbol::toImage(int modulePixels) const {
    if (isEmpty()) {
        return {};
    }
    const int module = std::max(1, modulePixels);
    // A width of 25 at 3 pixels gives (25 + 8) * 3 = 99 pixels per side, with module (0, 0)
    // starting at pixel 12.
    const int side = widthWithQuietZone() * module;
    QImage image(side, side, QImage::Format_Grayscale8);
    image.fill(Qt::white);
    for (int y = 0; y < m_width; ++y) {
        for (int x = 0; x < m_width; ++x) {
            if (!isDark(x, y)) {
                continue;
            }
            const int left = (x + kQrQuietZone) * module;
            const int top = (y + kQrQuietZone) * module;
            for (int row = top; row < top + module; ++row) {
                // Grayscale8 holds one byte per pixel, so the module size is also the byte count.
                std::fill_n(image.scanLine(row) + left, module, uchar(0));
            }
        }
    }
    return image;
}

}  // namespace tambelio
