# GoogleTest/GoogleMock for both builds, and qv_add_gtest() to declare a test
# executable. Natively Debian's packages are used; for Windows the sources in
# /usr/src/googletest are compiled with the cross compiler. Windows tests run
# under Wine through CMAKE_CROSSCOMPILING_EMULATOR (cmake/wine-run).
if(QV_WIN32)
    set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    set(QV_GTEST_LIBS gmock gtest_main)
else()
    find_package(GTest REQUIRED)
    set(QV_GTEST_LIBS GTest::gmock GTest::gtest_main)
endif()

set(QV_TEST_DIR ${CMAKE_BINARY_DIR}/tests)

# qv_add_gtest(NAME SOURCES a.cpp b.cpp LIBS x y [NO_MAIN])
function(qv_add_gtest NAME)
    cmake_parse_arguments(ARG "NO_MAIN" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${NAME} ${ARG_SOURCES})
    if(ARG_NO_MAIN)
        if(QV_WIN32)
            target_link_libraries(${NAME} PRIVATE ${ARG_LIBS} gmock gtest)
        else()
            target_link_libraries(${NAME} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest)
        endif()
    else()
        target_link_libraries(${NAME} PRIVATE ${ARG_LIBS} ${QV_GTEST_LIBS})
    endif()
    set_target_properties(${NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${QV_TEST_DIR})
    add_test(NAME ${NAME} COMMAND ${NAME} --gtest_brief=1 WORKING_DIRECTORY ${QV_TEST_DIR})
    set_tests_properties(${NAME} PROPERTIES TIMEOUT 300)
endfunction()
