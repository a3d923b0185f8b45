#pragma once

// Tickets: documents, QR payload, paper widths, rendering, ESC/POS encoding and exit scan.
#include "tickets/escpos.h"
#include "tickets/paper_width.h"
#include "tickets/ticket_document.h"
#include "tickets/ticket_qr.h"
#include "tickets/ticket_scan_service.h"
