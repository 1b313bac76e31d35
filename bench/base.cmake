# The base library: table reader speed and memory, existence checks.
qv_add_bench(bench_base SOURCES ${CMAKE_CURRENT_LIST_DIR}/base/BenchBase.cpp LIBS Radiva_Vod5 qvzlib)
