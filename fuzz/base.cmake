# The base library's readers under libFuzzer: the tab reader, the ini
# reader and the package (ZIP) reader, each fed bytes straight from memory.
qv_add_fuzzer(fuzz_tab SOURCES ${CMAKE_CURRENT_LIST_DIR}/base/FuzzTab.cpp LIBS Radiva_Vod5)
qv_add_fuzzer(fuzz_ini SOURCES ${CMAKE_CURRENT_LIST_DIR}/base/FuzzIni.cpp LIBS Radiva_Vod5)
qv_add_fuzzer(fuzz_package SOURCES ${CMAKE_CURRENT_LIST_DIR}/base/FuzzPackage.cpp LIBS Radiva_Vod5)
