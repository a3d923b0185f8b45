# Backups: verified copies of the database file, their retention, the live file's check and
# the restore (part of tambelio_core).
target_sources(tambelio_core PRIVATE
    backup/backup_copy.cpp
    backup/backup_plan.cpp
    backup/backup_service.cpp
)
