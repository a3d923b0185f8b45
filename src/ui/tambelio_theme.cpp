#include "ui/tambelio_theme.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>

namespace tambelio {

QLinearGradient brandGradient(const QRectF& rect) {
    QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
    gradient.setColorAt(0.0, QColor::fromRgb(colors::kBrandDark));
    gradient.setColorAt(0.5, QColor::fromRgb(colors::kBrandNavy));
    gradient.setColorAt(1.0, QColor::fromRgb(colors::kBrandLight));
    return gradient;
}

bool registerParkFonts() {
    bool ok = true;
    for (const char* weight : {"Regular", "Medium", "SemiBold", "Bold", "ExtraBold", "Black"}) {
        ok &= QFontDatabase::addApplicationFont(
                  QStringLiteral(":/fonts/Inter-%1.otf").arg(QLatin1String(weight))) >= 0;
    }
    ok &=
        QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/MaterialIcons-Regular.ttf")) >= 0;
    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(14);
    QApplication::setFont(font);
    return ok;
}

QString iconFontFamily() {
    return QStringLiteral("Material Icons");
}

QString buildParkTheme() {
    // Variants are chosen by dynamic properties: [variant="amber"], [card="true"], [chip="true"].
    return QStringLiteral(R"(
QWidget[page="true"], QWidget#title-bar { background: #F3F5F9; }
QWidget#title-bar QLabel#title { color: #0E3A5B; font-size: 18px; font-weight: 800; }
QToolButton[iconButton="true"] { border: none; border-radius: 20px; color: #0E3A5B; background: transparent; }
QToolButton[iconButton="true"]:hover { background: rgba(14, 58, 91, 0.08); }
QToolButton[iconButton="true"]:pressed { background: rgba(14, 58, 91, 0.16); }
QToolButton[iconButton="true"]:disabled { color: #B8BFCB; }
QToolButton[iconButton="true"][onDark="true"] { color: white; }
QToolButton[iconButton="true"][onDark="true"]:hover { background: rgba(255, 255, 255, 0.14); }

QFrame[card="true"] { background: white; border: 1px solid #E3E7EE; border-radius: 16px; }
QFrame[divider="true"] { background: #E3E7EE; border: none; max-height: 1px; min-height: 1px; }

QPushButton { min-height: 48px; border-radius: 12px; font-weight: 700; font-size: 15px;
              padding: 0 20px; background: #0E3A5B; color: white; border: none; }
QPushButton:hover { background: #164C74; }
QPushButton:pressed { background: #0A2C46; }
QPushButton:disabled { background: #C9D1DC; color: #F3F5F9; }
QPushButton[variant="amber"] { background: #F2A900; color: #082338; }
QPushButton[variant="amber"]:hover { background: #F5B921; }
QPushButton[variant="amber"]:pressed { background: #D99700; }
QPushButton[variant="amber"]:disabled { background: rgba(242, 169, 0, 0.45); color: rgba(8, 35, 56, 0.6); }
QPushButton[variant="outlined"] { min-height: 46px; background: white; color: #0E3A5B; border: 1px solid #E3E7EE; }
QPushButton[variant="outlined"]:hover { background: #F7F9FC; }
QPushButton[variant="outlined"]:pressed { background: #EDF1F6; }
QPushButton[variant="outlined"]:disabled { background: white; color: #9CA3AF; }
/* Labels laid out inside an outlined button (icon that gives way to a spinner). */
QPushButton[variant="outlined"] QLabel { color: #0E3A5B; background: transparent; }
QPushButton[variant="outlined"] QLabel:disabled { color: #9CA3AF; }
QPushButton[variant="danger"] { background: #DC2626; color: white; }
QPushButton[variant="text"] { min-height: 36px; background: transparent; color: #0E3A5B; padding: 0 12px; }
QPushButton[variant="text"]:hover { background: rgba(14, 58, 91, 0.08); }
QPushButton[variant="text"]:disabled { color: #9CA3AF; }
QPushButton[chip="true"] { min-height: 34px; border-radius: 17px; padding: 0 14px; font-size: 13px;
                           font-weight: 600; background: white; color: #374151; border: 1px solid #E3E7EE; }
QPushButton[chip="true"]:checked { background: #0E3A5B; color: white; font-weight: 700; border-color: #0E3A5B; }
QPushButton[segment] { min-height: 44px; border-radius: 0; padding: 0 8px; font-size: 15px; font-weight: 600;
                       background: white; color: #374151; border: 1px solid #D1D6DE; }
QPushButton[segment="first"] { border-top-left-radius: 12px; border-bottom-left-radius: 12px; }
QPushButton[segment="last"] { border-top-right-radius: 12px; border-bottom-right-radius: 12px; }
QPushButton[segment="middle"], QPushButton[segment="last"] { border-left: none; }
QPushButton[segment]:hover { background: #F7F9FC; }
QPushButton[segment]:checked { background: #0E3A5B; color: white; font-weight: 700; border-color: #0E3A5B; }
QPushButton[vehicle] { color: #111827; font-weight: 700; }
QPushButton[vehicle]:checked { color: white; }
QPushButton[vehicle="moto"]:checked { background: #F97316; border-color: #F97316; }
QPushButton[vehicle="voiture"]:checked { background: #2563EB; border-color: #2563EB; }
QPushButton[vehicle="tricycle"]:checked { background: #7C3AED; border-color: #7C3AED; }
QPushButton[vehicle="velo"]:checked { background: #059669; border-color: #059669; }
QPushButton[variant="success"] { background: #16A34A; color: white; }
QPushButton[variant="success"]:hover { background: #15803D; }
QPushButton[variant="success"]:pressed { background: #166534; }
QPushButton[variant="success"]:disabled { background: rgba(22, 163, 74, 0.45); color: rgba(255, 255, 255, 0.8); }
QCheckBox { spacing: 10px; }
QCheckBox::indicator { width: 18px; height: 18px; border-radius: 6px; border: 2px solid #9CA3AF; background: white; }
QCheckBox::indicator:checked { background: #0E3A5B; border-color: #0E3A5B; image: url(:/assets/icons/check.svg); }

QLineEdit { min-height: 44px; padding: 0 12px; border-radius: 12px; background: white;
            border: 1px solid #E3E7EE; font-size: 15px; selection-background-color: #1B5E8C; }
QLineEdit:focus { border: 1.6px solid #0E3A5B; }
QLineEdit[onDark="true"] { background: white; border: 1px solid rgba(255, 255, 255, 0.3); }
QLineEdit[onDark="true"]:focus { border: 2px solid #F2A900; }

QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; border: none; }
QScrollBar:vertical { width: 6px; background: transparent; margin: 2px; }
QScrollBar::handle:vertical { background: rgba(0, 0, 0, 0.22); border-radius: 3px; min-height: 30px; }
QScrollBar::add-line, QScrollBar::sub-line { height: 0; width: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }
QMenu { background: white; border: 1px solid #E3E7EE; padding: 6px 0; }
QMenu::item { padding: 10px 24px 10px 34px; color: #111827; font-size: 14px; }
QMenu::item:selected { background: rgba(14, 58, 91, 0.08); }
QMenu::item:checked { color: #0E3A5B; font-weight: 700; }
QMenu::indicator { left: 10px; width: 16px; height: 16px; }
QToolTip { background: #111827; color: white; border: none; padding: 6px 8px; border-radius: 6px; }

QWidget#sheet-panel { background: white; border-top-left-radius: 22px; border-top-right-radius: 22px; }
QWidget#sheet-handle { background: #D1D6DE; border-radius: 2px; }
QLabel#sheet-title { color: #0E3A5B; font-size: 17px; font-weight: 800; }
QWidget#dialog-card { background: white; border-radius: 20px; }
QLabel#dialog-title { color: #0E3A5B; font-size: 18px; font-weight: 800; }
QLabel#dialog-message { color: #374151; font-size: 14px; }
QWidget#message-bar { border-radius: 12px; background: #16A34A; }
QWidget#message-bar[kind="failure"] { background: #DC2626; }
QLabel#message-text { color: white; font-size: 14px; font-weight: 600; background: transparent; }

QWidget#startup-screen QLabel { background: transparent; }
QLabel#startup-title { color: white; font-size: 26px; font-weight: 800; letter-spacing: 4px; }
QLabel#startup-error-title { color: white; font-size: 18px; font-weight: 700; }
QLabel#startup-error-text { color: #E5EDF5; font-size: 13px; }

QWidget[onGradient="true"] QLabel { background: transparent; color: white; }
QLabel[role="title"] { font-size: 26px; font-weight: 800; }
QLabel[role="subtitle"] { font-size: 14px; }
QLabel[role="error"] { font-size: 14px; font-weight: 600; }
QLabel[role="hint"] { font-size: 14px; }
QLabel[errorBox="true"] { color: #DC2626; background: #FEF2F2; border: 1px solid #FECACA;
                         border-radius: 12px; padding: 10px 12px; font-size: 13px; font-weight: 600; }
/* By name: these must win over the white text of gradient pages. */
QLabel#setup-subtitle { color: rgba(255, 255, 255, 0.75); }
QLabel#setup-error { color: #FCA5A5; }
QLabel#setup-busy { color: rgba(255, 255, 255, 0.85); }
QLabel#feature-icon { color: #F2A900; }
QLabel#feature-text { font-size: 15px; }

QLabel#login-title { font-size: 22px; font-weight: 800; }
QLabel#users-question { color: rgba(255, 255, 255, 0.85); font-size: 15px; font-weight: 600; }
QWidget#user-tile { background: rgba(255, 255, 255, 0.08); border: 1px solid rgba(255, 255, 255, 0.14);
                    border-radius: 16px; }
QLabel#user-name { font-size: 16px; font-weight: 700; }
QLabel#user-role { color: rgba(255, 255, 255, 0.6); font-size: 12px; }
QLabel#user-arrow { color: rgba(255, 255, 255, 0.6); }
QLabel#pin-user { font-size: 17px; font-weight: 700; }
QLabel#pin-message { color: #FCA5A5; font-size: 13px; font-weight: 600; }
QLabel[pinKey="true"] { background: rgba(255, 255, 255, 0.08); border-radius: 18px; font-size: 24px;
                        font-weight: 600; }
QLabel[pinKey="true"][iconKey="true"] { font-weight: 400; }
QLabel[pinKey="true"]:disabled { color: rgba(255, 255, 255, 0.3); }

QWidget#scan-screen { background: #06131F; }
QFrame#scan-result { background: white; border: none; border-top-left-radius: 22px;
                     border-top-right-radius: 22px; }
QLineEdit#scan-field { min-height: 62px; padding: 0 16px 0 52px; border-radius: 14px; color: #0E3A5B;
                       border: 2px solid transparent; font-size: 22px; font-weight: 800; }
QLineEdit#scan-field:focus { border: 2px solid #F2A900; }
QLineEdit#scan-field:read-only { background: #D5DCE6; color: #4B5563; }
)");
}

}  // namespace tambelio
