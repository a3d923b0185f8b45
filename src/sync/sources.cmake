# Synchronisation: contents client, JSON forms, documents, repository layout, configuration and
# token protection (part of tambelio_core).
target_sources(tambelio_core PRIVATE
    sync/github_contents.cpp
    sync/github_graphql.cpp
    sync/github_reply.cpp
    sync/remote_figures.cpp
    sync/remote_reader.cpp
    sync/sync_config_store.cpp
    sync/sync_documents.cpp
    sync/sync_json.cpp
    sync/sync_layout.cpp
    sync/sync_service.cpp
    sync/token_protection.cpp
)
if(WIN32)
    # The user account's data protection (DPAPI).
    target_sources(tambelio_core PRIVATE sync/token_protection_win32.cpp)
    target_link_libraries(tambelio_core PRIVATE crypt32)
else()
    # libsodium's secretbox with a per-user key file.
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
    target_sources(tambelio_core PRIVATE sync/key_file_secretbox.cpp)
    target_link_libraries(tambelio_core PRIVATE PkgConfig::SODIUM)
endif()
