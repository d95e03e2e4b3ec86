# The web page (included by the top-level CMakeLists.txt in an Emscripten build): the
# show and the platform compiled for WebAssembly under the browser's host, and the
# page's own files beside them in site/. scripts/build_web.sh drives it.
set(ZEK_WEB_SITE "${CMAKE_BINARY_DIR}/site")

# The hosts' shared core, but for what a page does not do: write files, read a command
# line (host/core/CMakeLists.txt builds only zek_play and zek_picture here).
add_subdirectory("${CMAKE_SOURCE_DIR}/host/core" "${CMAKE_BINARY_DIR}/host/core")
add_executable(zekdemo_web
  host/web/web_host.cpp
  host/web/web_main.cpp
  host/web/web_page.cpp
  # zekdata --check's checks, for the files a viewer picks.
  tools/zekdata/check.cpp)
target_include_directories(zekdemo_web PRIVATE "${ZEK_HOST_ROOT}" "${ZEK_TOOLS_ROOT}")
target_link_libraries(zekdemo_web PRIVATE zek_picture)
zek_check_host_includes(zekdemo_web "platform;frame;store;sound;host/core/play;host/core/picture;host/web;tools/zekdata" host/web)
set_target_properties(zekdemo_web PROPERTIES
  OUTPUT_NAME zekdemo
  SUFFIX ".js"
  RUNTIME_OUTPUT_DIRECTORY "${ZEK_WEB_SITE}")
target_link_options(zekdemo_web PRIVATE
  # The show's waits suspend the machine and give the browser its turn.
  -sASYNCIFY
  # The show's call stack at a frame start, kept while it is suspended.
  -sASYNCIFY_STACK_SIZE=65536
  -sALLOW_MEMORY_GROWTH
  -sENVIRONMENT=web
  # An ES module whose default export makes the module: the page imports it (web/bridge.js)
  # and hands it, in the object it is made from, the page's side of the calls (Module.zek).
  -sMODULARIZE=1
  -sEXPORT_ES6=1
  -sEXPORT_NAME=createZekModule
  -sEXPORTED_RUNTIME_METHODS=FS,HEAPU8,stringToUTF8,UTF8ToString
  # The page calls these between frames.
  "-sEXPORTED_FUNCTIONS=_main,_zek_page_text,_zek_page_text_size,_zek_data_file_names,_zek_audio_rate,_zek_press,_zek_mouse,_zek_hold,_zek_play,_zek_act,_zek_player,_zek_chapters,_zek_clock_text,_zek_frame_at_share,_zek_open_link,_zek_link_here,_zek_check_data,_zek_inspector_open,_zek_inspector_frame,_zek_inspector_view,_zek_inspector_width,_zek_inspector_height,_zek_inspector_state,_zek_inspector_select,_zek_inspector_entry")

# The page's own files, copied beside the module whenever they change: index.html loads
# main.js, which imports the rest of the page's modules and the module itself. The
# service worker (web/sw.js), its icons and its version are written by
# scripts/build_web.sh once the site is whole.
set(ZEK_WEB_PAGE_FILES
  index.html style.css
  main.js bridge.js show.js picture.js display.js sound.js audio_feed.js
  player_bar.js keys.js links.js data_files.js machine_viewer.js settings.js page_life.js
  manifest.webmanifest)
set(ZEK_WEB_PAGE_OUTPUTS "")
foreach(name IN LISTS ZEK_WEB_PAGE_FILES)
  add_custom_command(
    OUTPUT "${ZEK_WEB_SITE}/${name}"
    COMMAND ${CMAKE_COMMAND} -E copy "${CMAKE_SOURCE_DIR}/web/${name}" "${ZEK_WEB_SITE}/${name}"
    DEPENDS "${CMAKE_SOURCE_DIR}/web/${name}")
  list(APPEND ZEK_WEB_PAGE_OUTPUTS "${ZEK_WEB_SITE}/${name}")
endforeach()
add_custom_target(zek_web_page ALL DEPENDS ${ZEK_WEB_PAGE_OUTPUTS})

# A check of side runs in WebAssembly, under the page's Asyncify, in Node (test.sh
# builds and runs it; it is not part of the site).
add_executable(zek_side_run_check EXCLUDE_FROM_ALL "${CMAKE_SOURCE_DIR}/tests/web/side_run_check.cpp")
target_include_directories(zek_side_run_check PRIVATE "${ZEK_HOST_ROOT}")
target_link_libraries(zek_side_run_check PRIVATE zek_play)
set_target_properties(zek_side_run_check PROPERTIES OUTPUT_NAME side_run_check SUFFIX ".js")
target_link_options(zek_side_run_check PRIVATE
  -sASYNCIFY
  -sASYNCIFY_STACK_SIZE=65536
  -sALLOW_MEMORY_GROWTH
  -sENVIRONMENT=node
  # The data set from the disk, and the module inside the script: Node's fetch takes
  # no file path.
  -sNODERAWFS
  -sSINGLE_FILE
  # The status reaches Node after the awaits too.
  -sEXIT_RUNTIME)
