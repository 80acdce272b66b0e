# One CTest test per GoogleTest suite of a test program, rather than one per test: each test
# program starts once for a whole suite, which under the sanitizers saves a third of a second
# for every test, while the suites still run in parallel and the slowest first.

# kalv_discover_suites(<target> TIMEOUT <seconds a test> [PROPERTIES <name> <value>...])
# After <target> is built its suites are listed; CTest then runs each as `<program>
# --gtest_filter=<suite>.*` with the given properties, and a timeout of <seconds a test> times
# the suite's number of tests, at most 25 minutes.
function(kalv_discover_suites target)
    cmake_parse_arguments(ARG "" "TIMEOUT" "PROPERTIES" ${ARGN})
    set(_list "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.txt")
    set(_include "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -D "EXECUTABLE=$<TARGET_FILE:${target}>" -D "OUTPUT=${_list}"
                -P "${PROJECT_SOURCE_DIR}/cmake/KalvListSuites.cmake"
        BYPRODUCTS "${_list}"
        VERBATIM)
    set(_properties "")
    foreach(_item IN LISTS ARG_PROPERTIES)
        string(REPLACE "\"" "\\\"" _item "${_item}")
        string(APPEND _properties " \"${_item}\"")
    endforeach()
    # The properties' list values (LABELS "unit;threads") keep their separators.
    string(REPLACE ";" "\\;" _properties "${_properties}")
    file(GENERATE OUTPUT "${_include}" CONTENT "\
if(EXISTS \"${_list}\")
    file(STRINGS \"${_list}\" _kalv_suites)
    foreach(_kalv_line IN LISTS _kalv_suites)
        string(REPLACE \" \" \";\" _kalv_line \"\${_kalv_line}\")
        list(GET _kalv_line 0 _kalv_suite)
        list(GET _kalv_line 1 _kalv_count)
        math(EXPR _kalv_timeout \"${ARG_TIMEOUT} * \${_kalv_count}\")
        if(_kalv_timeout GREATER 1500)
            set(_kalv_timeout 1500)
        endif()
        # A suite whose tests two programs of one folder share is named after each program.
        set(_kalv_name \"\${_kalv_suite}\")
        list(FIND _kalv_named \"\${_kalv_suite}\" _kalv_at)
        if(NOT _kalv_at EQUAL -1)
            set(_kalv_name \"\${_kalv_suite}@${target}\")
        endif()
        list(APPEND _kalv_named \"\${_kalv_suite}\")
        add_test(\"\${_kalv_name}\" \"$<TARGET_FILE:${target}>\" \"--gtest_filter=\${_kalv_suite}.*\")
        set_tests_properties(\"\${_kalv_name}\" PROPERTIES${_properties} TIMEOUT \${_kalv_timeout})
    endforeach()
else()
    add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)
endif()
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${_include}")
endfunction()
