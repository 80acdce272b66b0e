# Precompiled headers shared by every target: one for the engine and its tools, one for the
# programs that link GoogleTest. Each is compiled once and reused by all targets of its kind.

option(KALV_PRECOMPILED_HEADERS "Compile every target over a shared precompiled header (GCC)" OFF)

# The standard headers most sources include, and the platform headers the engine calls most.
set(_kalv_pch_engine
    <algorithm> <array> <atomic> <chrono> <cstdint> <cstdio> <cstdlib> <cstring> <filesystem>
    <functional> <map> <memory> <mutex> <new> <optional> <string> <utility> <vector>
    [["plat/types.h"]] [["plat/kernel.h"]] [["plat/window.h"]] [["plat/user.h"]])
set(_kalv_pch_tests ${_kalv_pch_engine} <thread> <gtest/gtest.h> <gmock/gmock.h>)

# _kalv_targets_below(<dir> <out>): every target defined in <dir> and its subfolders.
function(_kalv_targets_below dir out)
    get_property(_targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(_subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(sub ${_subdirs})
        _kalv_targets_below(${sub} _below)
        list(APPEND _targets ${_below})
    endforeach()
    set(${out} ${_targets} PARENT_SCOPE)
endfunction()

# kalv_use_precompiled_headers(): called once all targets exist. GCC only: its headers are
# valid for every target of one build, whatever their include folders and definitions.
function(kalv_use_precompiled_headers)
    if(NOT KALV_PRECOMPILED_HEADERS OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        return()
    endif()
    set(_stub ${PROJECT_BINARY_DIR}/kalv_pch_stub.cpp)
    file(CONFIGURE OUTPUT ${_stub} CONTENT "// Compiles a shared precompiled header.\n")
    # The platform's headers by folder: linking the platform would make it wait for itself.
    set(_plat_include ${PROJECT_SOURCE_DIR}/platform/include)
    add_library(kalv_pch_engine OBJECT ${_stub})
    target_include_directories(kalv_pch_engine PRIVATE ${_plat_include})
    target_link_libraries(kalv_pch_engine PRIVATE kalv_options)
    target_precompile_headers(kalv_pch_engine PRIVATE ${_kalv_pch_engine})
    set(_kinds engine)
    if(TARGET GTest::gtest)
        add_library(kalv_pch_tests OBJECT ${_stub})
        target_include_directories(kalv_pch_tests PRIVATE ${_plat_include})
        target_link_libraries(kalv_pch_tests PRIVATE GTest::gtest GTest::gmock kalv_options)
        target_precompile_headers(kalv_pch_tests PRIVATE ${_kalv_pch_tests})
    endif()

    _kalv_targets_below(${PROJECT_SOURCE_DIR} _targets)
    foreach(target ${_targets})
        get_target_property(_type ${target} TYPE)
        if(NOT _type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|OBJECT_LIBRARY)$"
           OR target MATCHES "^kalv_pch_")
            continue()
        endif()
        get_target_property(_links ${target} LINK_LIBRARIES)
        if(TARGET kalv_pch_tests AND _links MATCHES "GTest::")
            target_precompile_headers(${target} REUSE_FROM kalv_pch_tests)
        else()
            target_precompile_headers(${target} REUSE_FROM kalv_pch_engine)
        endif()
    endforeach()
endfunction()
