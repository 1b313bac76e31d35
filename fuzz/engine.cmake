# The stand-in engine's four file parsers (meshes, effects, animations, maps).
set(QV3D_FUZZ_FORMATS obj effect anim map)
foreach(format ${QV3D_FUZZ_FORMATS})
    list(FIND QV3D_FUZZ_FORMATS ${format} index)
    qv_add_fuzzer(fuzz_${format} SOURCES ${CMAKE_CURRENT_LIST_DIR}/engine/KEngineFormatFuzz.cpp LIBS qv3dformats)
    target_compile_definitions(fuzz_${format} PRIVATE QV3D_FUZZ_FORMAT=${index})
endforeach()
