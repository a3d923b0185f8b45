#pragma once

// Tickets: documents, QR payload, paper widths, rendering and ESC/POS encoding.
#include "tickets/duration_format.h"
#include "tickets/escpos.h"
#include "tickets/paper_width.h"
#include "tickets/ticket_document.h"
#include "tickets/ticket_qr.h"
