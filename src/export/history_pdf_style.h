#pragma once

#include "export/pdf_document.h"
#include "export/pdf_text_layout.h"

// The look of the history report, shared by its table layout and its drawing: A4 landscape
// pages with 2 cm margins, where the header, the body and the footer sit, the colours and the
// text styles. Lengths are points from the top-left corner of the page.
namespace tambelio::historypdf {

inline constexpr double kPageWidth = 841.89;
inline constexpr double kPageHeight = 595.28;
inline constexpr double kMargin = 72.0 * 2.0 / 2.54;
inline constexpr double kTextWidth = kPageWidth - 2 * kMargin;

inline constexpr PdfColor kNavy = PdfColor::rgb(0x0E3A5B);
inline constexpr PdfColor kAmber = PdfColor::rgb(0xF2A900);
inline constexpr PdfColor kLightGrey = PdfColor::rgb(0xF5F5F5);
inline constexpr PdfColor kBlack = PdfColor::rgb(0x000000);
inline constexpr PdfColor kWhite = PdfColor::rgb(0xFFFFFF);

inline constexpr PdfTextStyle kTitle{PdfFont::bold, 18, kNavy};
inline constexpr PdfTextStyle kParkingName{PdfFont::regular, 12, PdfColor::rgb(0x424242)};
inline constexpr PdfTextStyle kPeriod{PdfFont::regular, 11, kBlack};
inline constexpr PdfTextStyle kFooter{PdfFont::regular, 8, PdfColor::rgb(0x757575)};
inline constexpr PdfTextStyle kFigureLabel{PdfFont::regular, 8, PdfColor::rgb(0x616161)};
inline constexpr PdfTextStyle kFigureValue{PdfFont::bold, 14, kNavy};
inline constexpr PdfTextStyle kNoStays{PdfFont::regular, 11, kBlack};
inline constexpr PdfTextStyle kColumnTitle{PdfFont::bold, 9, kWhite};
inline constexpr PdfTextStyle kCell{PdfFont::regular, 8.5, kBlack};

// Every page, top to bottom: the header line, an amber rule with space around it, the body,
// then the footer line.
inline constexpr double kHeaderHeight = kTitle.lineHeight();
inline constexpr double kRuleSpace = 10;
inline constexpr double kRuleHeight = 2;
inline constexpr double kFooterSpace = 10;
inline constexpr double kRuleTop = kMargin + kHeaderHeight + kRuleSpace;
inline constexpr double kBodyTop = kRuleTop + kRuleHeight + kRuleSpace;
inline constexpr double kFooterTop = kPageHeight - kMargin - kFooter.lineHeight();
inline constexpr double kBodyBottom = kFooterTop - kFooterSpace;

// Between a table cell's rules and its text.
inline constexpr double kCellPaddingX = 5;
inline constexpr double kCellPaddingY = 4;

}  // namespace tambelio::historypdf
