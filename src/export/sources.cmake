# History exports: report cells, PDF, workbook and file hand-off (part of tambelio_core).
target_sources(tambelio_core PRIVATE
    export/export_file.cpp
    export/history_export.cpp
    export/history_pdf.cpp
    export/history_pdf_table.cpp
    export/history_report.cpp
    export/history_xlsx.cpp
    export/pdf_document.cpp
    export/pdf_text.cpp
    export/pdf_text_layout.cpp
    export/xml_text.cpp
    export/zip_package.cpp
)

# libzip's CMake package wants its command-line tools installed too; pkg-config does not.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
target_link_libraries(tambelio_core PRIVATE PkgConfig::LIBZIP)

# libharu: the PDF writer, with the standard fonts only.
find_path(HPDF_INCLUDE_DIR hpdf.h REQUIRED)
find_library(HPDF_LIBRARY NAMES hpdf libhpdf REQUIRED)
target_include_directories(tambelio_core PRIVATE ${HPDF_INCLUDE_DIR})
target_link_libraries(tambelio_core PUBLIC ${HPDF_LIBRARY})
