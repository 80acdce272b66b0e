# Shared settings and helpers for every target of the project.

add_library(kalv_options INTERFACE)
target_compile_options(kalv_options INTERFACE -Wall -Wextra)
if(KALV_WERROR)
    target_compile_options(kalv_options INTERFACE -Werror)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        # At -O3 g++ 12 follows the standard library's string and vector code into paths
        # that cannot run and warns of overflows there; in the release build these three
        # stay warnings, while the sanitizer builds keep them as errors.
        target_compile_options(kalv_options INTERFACE
            $<$<CONFIG:Release>:-Wno-error=stringop-overflow>
            $<$<CONFIG:Release>:-Wno-error=stringop-truncation>
            $<$<CONFIG:Release>:-Wno-error=array-bounds>)
    endif()
endif()

if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # The compiler collects its garbage only once it holds a gigabyte rather than its default
    # eighth of that: the many large test files and unity batches compile a tenth faster, each
    # compiler taking at most some hundreds of megabytes more.
    add_compile_options(--param=ggc-min-expand=100 --param=ggc-min-heapsize=1048576)
endif()

if(KALV_SANITIZE)
    string(REPLACE ";" "," _kalv_san "${KALV_SANITIZE}")
    add_compile_options(-fsanitize=${_kalv_san} -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=${_kalv_san})
    if("address" IN_LIST KALV_SANITIZE)
        # Programs at fixed addresses: the sanitizers' records of every checked place hold
        # pointers, which a position-independent program relocates one by one each time it
        # starts (a quarter of a second for a test program, which the tests start many hundred
        # times). ThreadSanitizer keeps its programs position-independent.
        add_link_options(-no-pie)
    endif()
endif()

if(KALV_FUZZ)
    # Coverage for the fuzzer in every object; only the fuzz targets link its main.
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# LLVM's linker where the compiler can use it: it links the sanitizer builds' many test
# programs several times faster than the default linker.
option(KALV_USE_LLD "Link with lld when the compiler accepts -fuse-ld=lld" ON)
if(KALV_USE_LLD)
    include(CheckLinkerFlag)
    check_linker_flag(CXX -fuse-ld=lld KALV_HAVE_LLD)
    if(KALV_HAVE_LLD)
        add_link_options(-fuse-ld=lld)
    endif()
endif()

# kalv_add_subsystem(<target> [DEPS ...])
# A subsystem library built from every source file of the current folder. Its
# self-registering subsystem objects must survive linking, so programs link it
# whole through kalv_link_whole().
function(kalv_add_subsystem target)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    file(GLOB _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    add_library(${target} STATIC ${_sources})
    target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/..)
    target_link_libraries(${target} PUBLIC ${ARG_DEPS} PRIVATE kalv_options)
endfunction()

# kalv_link_whole(<program> <lib>...): link libraries whole, keeping every
# static subsystem object whether or not the program refers to it.
function(kalv_link_whole program)
    foreach(lib ${ARGN})
        target_link_libraries(${program} PRIVATE
            -Wl,--whole-archive $<TARGET_FILE:${lib}> -Wl,--no-whole-archive ${lib})
    endforeach()
endfunction()

# The optimisation of the tests' own code (the suites, their support and their precompiled
# header), when it should differ from the build type's. The sanitizer builds compile it at -O0:
# the code under test keeps the build's optimisation, and the tests' many large files, whose
# speed matters little, compile in half the time.
set(KALV_TEST_OPTIMISATION "" CACHE STRING "Optimisation flag of the tests' own code (empty: the build type's)")

# kalv_apply_test_optimisation(): called once all targets exist; gives KALV_TEST_OPTIMISATION to
# every target that links GoogleTest.
function(kalv_apply_test_optimisation)
    if(NOT KALV_TEST_OPTIMISATION)
        return()
    endif()
    _kalv_targets_below(${PROJECT_SOURCE_DIR} _targets)
    foreach(target ${_targets})
        get_target_property(_type ${target} TYPE)
        if(NOT _type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|OBJECT_LIBRARY)$")
            continue()
        endif()
        get_target_property(_links ${target} LINK_LIBRARIES)
        if(_links MATCHES "GTest::")
            target_compile_options(${target} PRIVATE ${KALV_TEST_OPTIMISATION})
        endif()
    endforeach()
endfunction()

# kalv_add_test_suite(<name> SOURCES ... DEPS ... [LABELS ...])
function(kalv_add_test_suite name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;LABELS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} kalv_test_support GTest::gtest GTest::gmock kalv_options)
    set(_labels ${ARG_LABELS})
    if(NOT _labels)
        set(_labels unit)
    endif()
    if("threads" IN_LIST _labels)
        add_dependencies(threaded_tests ${name})
    endif()
    kalv_discover_suites(${name} TIMEOUT 120
        PROPERTIES LABELS "${_labels}")
endfunction()
