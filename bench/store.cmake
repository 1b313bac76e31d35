# The character table and the represent file store on a generated full-size
# client: KCharacterMgr::Init, the memory of the loaded tables, and the
# existence checks of the character list. bench_store --make-client DIR
# writes that client for bench/store/rltool_list_vs_csv.sh.
qv_add_bench(bench_store
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/store/StoreBench.cpp ${CMAKE_CURRENT_LIST_DIR}/store/KBenchClient.cpp
    LIBS qvtables qvrepfiles qvzlib)
