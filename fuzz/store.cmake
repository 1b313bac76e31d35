# The represent file store: the backup-file reader and the restore that
# trusts it, on whatever a user's disk may hold as a ".bak" file.
qv_add_fuzzer(fuzz_backup SOURCES ${CMAKE_CURRENT_LIST_DIR}/store/FuzzBackup.cpp LIBS qvrepfiles)
