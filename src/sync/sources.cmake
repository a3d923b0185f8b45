# GitHub synchronisation: contents client, configuration, JSON forms (part of tambelio_core).
target_sources(tambelio_core PRIVATE
    sync/github_contents.cpp
    sync/sync_config.cpp
    sync/sync_json.cpp
)
