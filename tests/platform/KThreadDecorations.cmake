# cmake -DCLANG=... -DNM=... -DNAMES=kthread_names -DSOURCE=KThreadMsvc.cpp -DWORK=dir -P KThreadDecorations.cmake
# Every decoration the binding tries must be one Microsoft's ABI gives a
# member of KThread in one of its forms, and each form's constructor,
# destructor, Create and Destroy must be among those tried.
cmake_minimum_required(VERSION 3.20)
if(NOT CLANG OR NOT NM)
    message(FATAL_ERROR "clang++ and llvm-nm are needed (Debian's clang)")
endif()
execute_process(COMMAND ${NAMES} OUTPUT_VARIABLE tried RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${NAMES} failed")
endif()
string(REPLACE "\n" ";" tried "${tried}")
list(REMOVE_ITEM tried "")

set(defined "")
foreach(form 1 2)
    execute_process(COMMAND ${CLANG} --target=i686-pc-windows-msvc -DQV_FORM=${form} -c ${SOURCE}
                            -o ${WORK}/kthread_msvc_${form}.obj RESULT_VARIABLE result ERROR_VARIABLE error)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "clang for the MSVC target failed: ${error}")
    endif()
    execute_process(COMMAND ${NM} --defined-only --format=just-symbols ${WORK}/kthread_msvc_${form}.obj
                    OUTPUT_VARIABLE symbols RESULT_VARIABLE result)
    string(REPLACE "\n" ";" symbols "${symbols}")
    foreach(symbol ${symbols})
        # the constructor (??0), the destructor (??1), Create and Destroy
        if(symbol MATCHES "^(\\?\\?[01]KThread@@|\\?(Create|Destroy)@KThread@@)")
            list(APPEND defined ${symbol})
            if(NOT symbol IN_LIST tried)
                message(FATAL_ERROR "form ${form}: ${symbol} is not among the names tried: ${tried}")
            endif()
        endif()
    endforeach()
endforeach()
foreach(name ${tried})
    if(NOT name IN_LIST defined)
        message(FATAL_ERROR "${name} is tried, but no form of KThread has it: ${defined}")
    endif()
endforeach()
message(STATUS "decorations: ${tried}")
