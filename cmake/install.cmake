# What `cmake --install` puts where, under any prefix (and DESTDIR):
#
#   bin/                          zekdemo, zekdata, zeksheet
#   share/zekdemo/data/           the free data set, written by zekdata at build time;
#                                 zekdemo finds it from its own place (host/core/data_location)
#   share/zekdemo/web/            the web page, when build-web/ holds one (scripts/build_web.sh)
#   share/man/man1/               zekdemo.1, zekdata.1, zeksheet.1
#   share/applications/           the desktop entry
#   share/icons/hicolor/          the icon, at 16 to 256 pixels (tools/zekicon) and as SVG
#   share/metainfo/               the AppStream metainfo
#   share/doc/zekdemo/            README.md, LICENSE and data-files.md (zekdata --help names it)

set(ZEK_WEB_SITE_DIR "${CMAKE_SOURCE_DIR}/build-web/site" CACHE PATH
    "The web page's site (scripts/build_web.sh), installed when it is there")

# The free data set, written whenever the generator changes.
set(ZEK_FREE_DATA_DIR "${CMAKE_BINARY_DIR}/generated/data")
add_custom_command(
  OUTPUT "${ZEK_FREE_DATA_DIR}/written"
  COMMAND ${CMAKE_COMMAND} -E rm -rf "${ZEK_FREE_DATA_DIR}"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${ZEK_FREE_DATA_DIR}"
  COMMAND zekdata "${ZEK_FREE_DATA_DIR}"
  COMMAND ${CMAKE_COMMAND} -E touch "${ZEK_FREE_DATA_DIR}/written"
  DEPENDS zekdata
  COMMENT "Writing the free data set for installation")
add_custom_target(zek_free_data ALL DEPENDS "${ZEK_FREE_DATA_DIR}/written")

# The icon's pictures.
set(ZEK_ICON_SIZES 16 24 32 48 64 128 256)
set(ZEK_ICON_DIR "${CMAKE_BINARY_DIR}/generated/icons")
set(ZEK_ICON_FILES "")
foreach(size IN LISTS ZEK_ICON_SIZES)
  list(APPEND ZEK_ICON_FILES "${ZEK_ICON_DIR}/zekdemo_${size}.png")
endforeach()
add_custom_command(
  OUTPUT ${ZEK_ICON_FILES}
  COMMAND ${CMAKE_COMMAND} -E make_directory "${ZEK_ICON_DIR}"
  COMMAND zekicon "${ZEK_ICON_DIR}" ${ZEK_ICON_SIZES}
  DEPENDS zekicon
  COMMENT "Drawing the icon")
add_custom_target(zek_icons ALL DEPENDS ${ZEK_ICON_FILES})

install(TARGETS zekdemo zekdata zeksheet RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(DIRECTORY "${ZEK_FREE_DATA_DIR}/" DESTINATION "${CMAKE_INSTALL_DATADIR}/zekdemo/data"
        FILES_MATCHING PATTERN "*.ZEK")
# The page's own data set is the installed one, by a link.
install(DIRECTORY "${ZEK_WEB_SITE_DIR}/" DESTINATION "${CMAKE_INSTALL_DATADIR}/zekdemo/web" OPTIONAL
        PATTERN "data" EXCLUDE)
install(CODE "
  set(web \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/zekdemo/web\")
  if(IS_DIRECTORY \"\${web}\")
    file(REMOVE_RECURSE \"\${web}/data\")
    file(CREATE_LINK ../data \"\${web}/data\" SYMBOLIC)
  endif()")
# The man pages and the metainfo name the version, the project's.
foreach(page zekdemo.1 zekdata.1 zeksheet.1)
  configure_file("docs/man/${page}" "${CMAKE_BINARY_DIR}/generated/man/${page}" @ONLY)
  install(FILES "${CMAKE_BINARY_DIR}/generated/man/${page}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
endforeach()
configure_file(packaging/org.zekdemo.zekdemo.metainfo.xml "${CMAKE_BINARY_DIR}/generated/org.zekdemo.zekdemo.metainfo.xml" @ONLY)
install(FILES "${CMAKE_BINARY_DIR}/generated/org.zekdemo.zekdemo.metainfo.xml" DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
install(FILES packaging/org.zekdemo.zekdemo.desktop DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
foreach(size IN LISTS ZEK_ICON_SIZES)
  install(FILES "${ZEK_ICON_DIR}/zekdemo_${size}.png"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps" RENAME zekdemo.png)
endforeach()
install(FILES README.md LICENSE docs/data-files.md DESTINATION "${CMAKE_INSTALL_DOCDIR}")
