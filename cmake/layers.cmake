# The layers of the program, each allowed to see only itself and the layers under it:
#
#   host/ tools/ tests/ bench/        hosts (host/core shared by all three), data
#                                     generator, tests
#   frame/ store/ sound/ video/ scenes/   the show's own code
#   platform/                         the emulated PC
#
# A layer's headers are reached through an include root of its own in the build tree,
# which holds links to that layer's directories alone; a target gets the roots of its
# layer and of the layers it links. So a scene that includes "host/..." does not
# compile. The show and the platform may in addition include only the standard
# library: zek_check_includes fails the build on any other header. The hosts' shared
# core, the headless host and the page's host may include system headers, but never
# SDL's or X11's: zek_check_host_includes.

# zek_include_root(VAR NAME DIR...): an include root holding links to the given source
# directories; its path is put in VAR.
function(zek_include_root var name)
  set(root "${CMAKE_BINARY_DIR}/include/${name}")
  file(MAKE_DIRECTORY "${root}")
  foreach(dir IN LISTS ARGN)
    file(REMOVE "${root}/${dir}")
    file(CREATE_LINK "${CMAKE_SOURCE_DIR}/${dir}" "${root}/${dir}" SYMBOLIC)
  endforeach()
  set(${var} "${root}" PARENT_SCOPE)
endfunction()

# zek_check_includes(TARGET ALLOWED_DIRS DIR...): before TARGET is built, every source
# and header under the given directories may include, in quotes, only headers of the
# allowed directories, and in angle brackets only standard C++ headers.
function(zek_check_includes target allowed)
  zek_add_include_check(${target} "${allowed}" "" ${ARGN})
endfunction()

# zek_check_host_includes(TARGET ALLOWED_DIRS DIR...): the same for a host's folders,
# which may include system headers in angle brackets, but not SDL's or X11's: those
# belong to the window's folder alone.
function(zek_check_host_includes target allowed)
  zek_add_include_check(${target} "${allowed}" "^(SDL|X11/)" ${ARGN})
endfunction()

function(zek_add_include_check target allowed denied)
  set(files "")
  foreach(dir IN LISTS ARGN)
    file(GLOB layer_files CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${dir}/*.cpp" "${CMAKE_SOURCE_DIR}/${dir}/*.hpp")
    list(APPEND files ${layer_files})
  endforeach()
  set(stamp "${CMAKE_CURRENT_BINARY_DIR}/${target}_includes.stamp")
  string(REPLACE ";" "," allowed_list "${allowed}")
  string(REPLACE ";" "," file_list "${files}")
  add_custom_command(
    OUTPUT "${stamp}"
    COMMAND ${CMAKE_COMMAND} "-DALLOWED=${allowed_list}" "-DDENIED=${denied}" "-DFILES=${file_list}"
            "-DSTAMP=${stamp}" -P "${CMAKE_SOURCE_DIR}/cmake/check_includes.cmake"
    DEPENDS ${files} "${CMAKE_SOURCE_DIR}/cmake/check_includes.cmake"
    COMMENT "Checking what ${target} includes"
    VERBATIM)
  add_custom_target(${target}_includes DEPENDS "${stamp}")
  add_dependencies(${target} ${target}_includes)
endfunction()
