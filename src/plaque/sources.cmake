# Plates: parser, recognition service and photo store (part of tambelio_core).
target_sources(tambelio_core PRIVATE
)
