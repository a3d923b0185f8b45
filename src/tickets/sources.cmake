# Tickets: documents, QR payload, ESC/POS encoding, exit scan (part of tambelio_core).
target_sources(tambelio_core PRIVATE
    tickets/bluetooth_printer.cpp
    tickets/escpos.cpp
    tickets/escpos_status.cpp
    tickets/paper_width.cpp
    tickets/printer_ascii.cpp
    tickets/printer_devices.cpp
    tickets/ticket_document.cpp
    tickets/system_printer_api.cpp
    tickets/ticket_qr.cpp
    tickets/ticket_scan_service.cpp
    tickets/windows_printer.cpp
)
if(WIN32)
    target_sources(tambelio_core PRIVATE tickets/windows_printer_win32.cpp)
    target_link_libraries(tambelio_core PUBLIC winspool)
endif()

# Linux printer back-end: CUPS raw jobs and tty nodes.
if(NOT WIN32)
    find_package(Cups REQUIRED)
    target_sources(tambelio_core PRIVATE
        tickets/cups_printing.cpp
        tickets/linux_printer.cpp
        tickets/serial_port.cpp
    )
    target_link_libraries(tambelio_core PUBLIC Cups::Cups)
endif()
