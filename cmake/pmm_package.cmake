# The Debian package: `cpack -G DEB` in a build folder (scripts/package.sh makes one) writes
# pmmcurve_<version>-<revision>_amd64.deb with the programs in /usr/bin and the data that
# res/CMakeLists.txt installs. Included at the end of the top-level CMakeLists.txt, once every
# program's target is known.
include(GNUInstallDirs)

# The command-line tool, once its target exists.
if(TARGET pmmcurve-cli)
  install(TARGETS pmmcurve-cli)
  # A module the tool opens by its path: read-only, like any shared object in the package.
  install(TARGETS pmmcurve-pictures LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/pmmcurve
          PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  if(BUILD_TESTING)
    add_test(NAME res_cli_man_page_names_every_option
             COMMAND sh ${PROJECT_SOURCE_DIR}/res/tests/validate.sh cli-options $<TARGET_FILE:pmmcurve-cli>
                     ${PROJECT_SOURCE_DIR}/res/man/pmmcurve-cli.1)
  endif()
endif()

# The package's version is the top entry of its changelog, "pmmcurve (1.0.0.0-1) ...": the
# program's version and the revision of its packaging; the entry's signature names the
# maintainer. A new program version needs a new changelog entry.
set(pmm_changelog ${PROJECT_SOURCE_DIR}/res/deb/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${pmm_changelog})
file(STRINGS ${pmm_changelog} pmm_changelog_top LIMIT_COUNT 1)
if(NOT pmm_changelog_top MATCHES "^pmmcurve \\(([^ )]+)-([^- )]+)\\) ")
  message(FATAL_ERROR "${pmm_changelog}: the first line must read 'pmmcurve (VERSION-REVISION) ...'")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "${pmm_changelog}: the top entry is for ${CMAKE_MATCH_1}, the program is "
                      "${PROJECT_VERSION}; add an entry for ${PROJECT_VERSION}")
endif()
set(CPACK_DEBIAN_PACKAGE_RELEASE ${CMAKE_MATCH_2})
file(STRINGS ${pmm_changelog} pmm_changelog_signature REGEX "^ -- " LIMIT_COUNT 1)
if(NOT pmm_changelog_signature MATCHES "^ -- (.+ <[^>]+>)  ")
  message(FATAL_ERROR "${pmm_changelog}: the top entry has no ' -- NAME <EMAIL>  DATE' line")
endif()
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CMAKE_MATCH_1}")

set(CPACK_PACKAGE_NAME pmmcurve)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The pmmcurve developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "interaction curve of rectangular reinforced-concrete sections")
set(CPACK_PACKAGE_DESCRIPTION
    "A tool for structural engineers: it computes the axial force / bending moment
interaction curve (P-M curve) of a rectangular reinforced-concrete section with
equal reinforcement on two opposite faces, by the hand-calculation method of a
rectangular concrete stress block, lists one point per axial force step (kN,
kN*m) and draws the diagram. Every digit of the point list is exact in every
locale.

The package holds the window program pmmcurve and the command-line tool
pmmcurve-cli, which computes the same points for one section or a table of
sections as a list, CSV or JSON and draws the diagram to PNG or SVG files.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Libraries from dpkg-shlibdeps; Qt loads its platform plugins (the window's connection to X11
# or Wayland) at run time, where dpkg-shlibdeps cannot see them. The window's layout is drawn
# for the Carlito font.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS qt6-qpa-plugins)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-crosextra-carlito)
# Stripped as Debian strips programs and modules: also without the compiler's .comment and .note
# sections.
install(CODE "set(pmm_objcopy \"${CMAKE_OBJCOPY}\")")
install(CODE "set(pmm_libdir \"${CMAKE_INSTALL_LIBDIR}\")")
install(CODE [[
  if(CMAKE_INSTALL_DO_STRIP)
    foreach(binary IN ITEMS bin/pmmcurve bin/pmmcurve-cli ${pmm_libdir}/pmmcurve/pmmcurve-pictures.so)
      set(file "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${binary}")
      if(EXISTS "${file}")
        execute_process(COMMAND "${pmm_objcopy}" --remove-section=.comment --remove-section=.note "${file}"
                        COMMAND_ERROR_IS_FATAL ANY)
      endif()
    endforeach()
  endif()
]])
# Everything that `cmake --install` installs, and the changelog that only the package has.
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};ALL;/"
                                 "${PROJECT_BINARY_DIR};${PROJECT_NAME};pmm_debian;/")
include(CPack)
