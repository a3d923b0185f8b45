# History exports: report cells, PDF, workbook and file hand-off (part of tambelio_core).
target_sources(tambelio_core PRIVATE
    export/history_report.cpp
)
