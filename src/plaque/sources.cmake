# Plates: parser, recognition service and photo store (part of tambelio_core).
target_sources(tambelio_core PRIVATE
    plaque/plate_models.cpp
    plaque/plate_parser.cpp
    plaque/plate_photo_store.cpp
)
