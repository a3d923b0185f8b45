#pragma once

#include <QImage>
#include <QString>
#include <vector>

namespace tambelio {

// The light margin a reader needs around a QR symbol, in modules.
inline constexpr int kQrQuietZone = 4;

// A QR symbol as modules: the same code the receipt printer draws (model 2, error correction
// M, the payload in printer ASCII).
class TicketQrSymbol {
public:
    // Empty when the payload does not fit in a QR code.
    explicit TicketQrSymbol(const QString& payload);

    bool isEmpty() const { return m_width == 0; }
    // Modules per side, without the quiet zone.
    int width() const { return m_width; }
    // Modules per side with the quiet zone on every side.
    int widthWithQuietZone() const { return m_width == 0 ? 0 : m_width + 2 * kQrQuietZone; }
    bool isDark(int x, int y) const { return m_dark[static_cast<std::size_t>(y * m_width + x)]; }

    // Black modules on white, quiet zone included, `modulePixels` pixels per module (at least
    // 1): every module is a whole square of pixels. A null image when empty.
    QImage toImage(int modulePixels) const;

private:
    int m_width = 0;
    std::vector<bool> m_dark;
};

}  // namespace tambelio
