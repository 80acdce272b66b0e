# Unity builds (CMAKE_UNITY_BUILD, set by the presets) compile the sources of a target in
# batches, one file after another in one translation unit. The files below each define a
# file-local helper, constant or fixture under a name that another file of the same target
# uses too; each is compiled on its own instead of being renamed.
set(KALV_UNITY_SKIP
    # The tests' main stays an object of its own in its library, so that a program that
    # takes only the library's other helpers (the benchmarks) does not get a second main.
    tests/support/test_main.cpp
    game/menu/menu_setup.cpp
    library/core/saved_games.cpp
    library/core/text_window.cpp
    library/graphics/d3d_polygons.cpp
    library/graphics/d3d_rects.cpp
    library/graphics/d3d_setup_surfaces.cpp
    library/graphics/ddraw_driver.cpp
    library/graphics/display_window.cpp
    library/graphics/graphics_driver_images.cpp
    library/graphics/pointer.cpp
    library/graphics/polygon_fill_lines.cpp
    library/graphics/quad_lines.cpp
    library/graphics/raw_surface.cpp
    library/graphics/rect_clip.cpp
    library/graphics/soft_sprites.cpp
    library/graphics/span_standalone.cpp
    platform/host/host_select.cpp
    platform/host/sdl_keys.cpp
    platform/host/sdl_menu.cpp
    platform/src/drives.cpp
    platform/src/dsetup.cpp
    platform/src/fake_ddraw.cpp
    platform/src/fake_vga.cpp
    platform/src/folders.cpp
    platform/src/gdi_blit.cpp
    tests/core/platform_memory_startup_test.cpp
    platform/src/gdi_desktop.cpp
    platform/src/gdi_objects.cpp
    platform/src/gdi_palette.cpp
    platform/src/gdi_text.cpp
    platform/src/menu.cpp
    platform/src/modules.cpp
    platform/src/registry_store.cpp
    platform/src/scroll_bars.cpp
    platform/src/system_info.cpp
    platform/src/version.cpp
    platform/src/waveout.cpp
    platform/src/window.cpp
    platform/src/window_class.cpp
    platform/src/window_placement.cpp
    platform/src/window_system.cpp
    port/coord_frame.cpp
    port/fixed_math.cpp
    port/polygon_clip.cpp
    port/screen_text.cpp
    setup/autorun/autorun_main.cpp
    setup/install/installer.cpp
    testkit/demo/demo_autorun.cpp
    testkit/demo/demo_sounds.cpp
    testkit/versioned_file.cpp
    tests/autorun/installer_cues_test.cpp
    tests/core/memory_manager_test.cpp
    # Its story constant shares its name with the talk transcripts' test.
    tests/world/wait_talk_test.cpp
    tests/core/subsystem_test.cpp
    tests/graphics/d3d_driver_test.cpp
    tests/graphics/d3d_texture_pages_test.cpp
    tests/graphics/dct_images_test.cpp
    tests/graphics/driver_images_test.cpp
    tests/graphics/fullscreen_choice_test.cpp
    tests/graphics/graphics_device_test.cpp
    tests/graphics/image_fuzz_test.cpp
    tests/graphics/movie_decoder_test.cpp
    tests/graphics/movie_window_film_test.cpp
    tests/graphics/offscreen_page_test.cpp
    tests/graphics/pointer_images_test.cpp
    tests/graphics/polygon_fuzz_test.cpp
    tests/graphics/polygon_render_test.cpp
    tests/graphics/primitives_test.cpp
    tests/graphics/remap_table_test.cpp
    tests/graphics/soft_bitmap_test.cpp
    tests/graphics/soft_image_test.cpp
    tests/graphics/soft_lines_test.cpp
    tests/graphics/soft_prims_fuzz_test.cpp
    tests/graphics/soft_sprites_test.cpp
    tests/graphics/span_buffer_test.cpp
    tests/graphics/span_loops_test.cpp
    tests/platform/sdl_menu_display_test.cpp
    tests/port/prim_pixels_test.cpp
    tests/port/prim_records_test.cpp
    tests/world/wait_talk_test.cpp
)

# Files of the list above that do compile with one another: each quoted group is one batch of
# its own. Compiled alone, each paid again for its headers and the inline code they bring; in a
# batch they share that work (a third to a half of their compile time).
set(KALV_UNITY_GROUPS
    "tests/core/memory_manager_test.cpp
     tests/core/subsystem_test.cpp"
    "tests/graphics/d3d_driver_test.cpp
     tests/graphics/dct_images_test.cpp
     tests/graphics/driver_images_test.cpp
     tests/graphics/image_fuzz_test.cpp
     tests/graphics/offscreen_page_test.cpp
     tests/graphics/pointer_images_test.cpp
     tests/graphics/polygon_render_test.cpp
     tests/graphics/remap_table_test.cpp"
    "tests/graphics/d3d_texture_pages_test.cpp
     tests/graphics/fullscreen_choice_test.cpp
     tests/graphics/movie_window_film_test.cpp
     tests/graphics/polygon_fuzz_test.cpp
     tests/graphics/primitives_test.cpp
     tests/graphics/soft_bitmap_test.cpp
     tests/graphics/soft_lines_test.cpp
     tests/graphics/span_loops_test.cpp"
    "tests/graphics/graphics_device_test.cpp
     tests/graphics/movie_decoder_test.cpp
     tests/graphics/soft_image_test.cpp
     tests/graphics/soft_prims_fuzz_test.cpp
     tests/graphics/soft_sprites_test.cpp
     tests/graphics/span_buffer_test.cpp"
)

# kalv_apply_unity_skips(): called once all targets exist; marks the files above in every
# target that compiles them. A target that compiles files of KALV_UNITY_GROUPS is batched by
# hand: its other files in batches of CMAKE_UNITY_BUILD_BATCH_SIZE in the order of its sources,
# as CMake would batch them, and each group in a batch of its own.
function(kalv_apply_unity_skips)
    if(NOT CMAKE_UNITY_BUILD)
        return()
    endif()
    list(TRANSFORM KALV_UNITY_SKIP PREPEND ${PROJECT_SOURCE_DIR}/ OUTPUT_VARIABLE _skip)
    set(_grouped "")
    set(_index 0)
    foreach(_group IN LISTS KALV_UNITY_GROUPS)
        string(STRIP "${_group}" _group)
        string(REGEX REPLACE "[ \t\n]+" ";" _group "${_group}")
        foreach(_file IN LISTS _group)
            set(_file ${PROJECT_SOURCE_DIR}/${_file})
            list(APPEND _grouped ${_file})
            set(_group_of_${_file} ${_index})
        endforeach()
        math(EXPR _index "${_index} + 1")
    endforeach()
    _kalv_targets_below(${PROJECT_SOURCE_DIR} _targets)
    foreach(target ${_targets})
        get_target_property(_sources ${target} SOURCES)
        get_target_property(_dir ${target} SOURCE_DIR)
        if(NOT _sources)
            continue()
        endif()
        set(_batched "")
        set(_groups "")
        foreach(source ${_sources})
            cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${_dir} NORMALIZE)
            if(source IN_LIST _grouped)
                list(APPEND _groups ${source})
            elseif(source IN_LIST _skip)
                set_source_files_properties(${source} TARGET_DIRECTORY ${target}
                    PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
            elseif(source MATCHES "\\.(cpp|cc|cxx)$")
                list(APPEND _batched ${source})
            endif()
        endforeach()
        if(NOT _groups)
            continue()
        endif()
        set_target_properties(${target} PROPERTIES UNITY_BUILD_MODE GROUP)
        set(_size ${CMAKE_UNITY_BUILD_BATCH_SIZE})
        if(NOT _size)
            list(LENGTH _batched _size)
            math(EXPR _size "${_size} + 1")
        endif()
        set(_count 0)
        foreach(source ${_batched})
            math(EXPR _batch "${_count} / ${_size}")
            set_source_files_properties(${source} TARGET_DIRECTORY ${target}
                PROPERTIES UNITY_GROUP ${target}_${_batch})
            math(EXPR _count "${_count} + 1")
        endforeach()
        foreach(source ${_groups})
            set_source_files_properties(${source} TARGET_DIRECTORY ${target}
                PROPERTIES UNITY_GROUP ${target}_group_${_group_of_${source}})
        endforeach()
    endforeach()
endfunction()
