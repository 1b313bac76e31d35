# The stand-in engine: one frame of a 10,000-triangle NPC with captions at 1280 x 720.
qv_add_bench(bench_engine SOURCES ${CMAKE_CURRENT_LIST_DIR}/engine/KEngineBench.cpp LIBS QV3DEngine qvdemocontent)
