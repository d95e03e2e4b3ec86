# The fuzz targets (clang, with ZEK_SANITIZE and ZEK_FUZZ), each a libFuzzer program in
# the tests' build folder. ./test.sh shares a minute among them; bench/fuzz_show.sh runs
# every target, or those named, for as long as you like.
function(zek_fuzz_target name source)
  add_executable(${name} ${source})
  target_include_directories(${name} PRIVATE "${ZEK_TESTS_ROOT}")
  target_link_libraries(${name} PRIVATE ${ARGN})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_property(GLOBAL APPEND PROPERTY ZEK_FUZZ_TARGETS ${name})
endfunction()

# The whole show from hostile data files.
zek_fuzz_target(show_fuzz fuzz/show_fuzz.cpp zek_host zekdata_lib)
# Sequences of player actions, each checked against an uninterrupted run.
zek_fuzz_target(player_fuzz fuzz/player_fuzz.cpp zek_test_support)
# Each scene's data from the scene's start (D: the picture show after C).
add_library(zek_scene_fuzz OBJECT fuzz/scene_fuzz.cpp)
target_include_directories(zek_scene_fuzz PRIVATE "${ZEK_TESTS_ROOT}")
target_link_libraries(zek_scene_fuzz PRIVATE zek_host zekdata_lib)
foreach(scene A B C D E F G H I)
  set(letter "${CMAKE_CURRENT_BINARY_DIR}/scene_${scene}_fuzz_letter.cpp")
  file(CONFIGURE OUTPUT "${letter}" CONTENT "extern const char zek_fuzz_scene;\nconst char zek_fuzz_scene = '${scene}';\n")
  zek_fuzz_target(scene_${scene}_fuzz "${letter}" zek_scene_fuzz zek_host zekdata_lib)
endforeach()
# The 21 loads at start, up to the first scene.
zek_fuzz_target(load_table_fuzz fuzz/load_table_fuzz.cpp zek_host zekdata_lib)
# What a person types: moments, input scripts, frame lists, machine profiles, links and
# the whole command line.
zek_fuzz_target(moment_fuzz fuzz/moment_fuzz.cpp zek_play)
zek_fuzz_target(input_script_fuzz fuzz/input_script_fuzz.cpp zek_play)
zek_fuzz_target(link_fuzz fuzz/link_fuzz.cpp zek_play)
zek_fuzz_target(frame_list_fuzz fuzz/frame_list_fuzz.cpp zek_record)
zek_fuzz_target(machine_fuzz fuzz/machine_fuzz.cpp zek_cli)
zek_fuzz_target(argv_fuzz fuzz/argv_fuzz.cpp zek_cli)
# zekdata --check on hostile files.
zek_fuzz_target(zekdata_check_fuzz fuzz/zekdata_check_fuzz.cpp zekdata_lib)

# All of them: `make fuzz_targets`.
get_property(zek_fuzz_all GLOBAL PROPERTY ZEK_FUZZ_TARGETS)
add_custom_target(fuzz_targets DEPENDS ${zek_fuzz_all})
