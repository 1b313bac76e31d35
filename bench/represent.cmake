# The stand-in represent library: GetUnit from files and from the cache.
qv_add_bench(bench_represent SOURCES ${CMAKE_SOURCE_DIR}/bench/represent/RepresentBench.cpp
             LIBS BraskRepresent democlientlib)
