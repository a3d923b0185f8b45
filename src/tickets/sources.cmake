# Tickets: documents, QR payload, rendering and ESC/POS encoding (part of tambelio_core).
target_sources(tambelio_core PRIVATE
)
