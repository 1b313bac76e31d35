# The represent file parser (corpus: fuzz/corpus/krl/).
qv_add_fuzzer(fuzz_krl SOURCES ${CMAKE_SOURCE_DIR}/standin/represent/fuzz/KRLUnitFuzz.cpp LIBS BraskRepresentParser)
