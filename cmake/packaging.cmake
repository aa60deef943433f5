# The Debian packages (cpack -G DEB, run by scripts/package.sh), one per install component:
# talmoro-scan (component cli) holds the command, which needs no Qt, for servers and shares;
# talmoro (component window) holds the window and depends on that very version of the command.

# The copyright and the changelog belong to a Debian package, not to every `cmake --install`:
# they are installed for cpack only (EXCLUDE_FROM_ALL keeps them out of a plain install), each
# into its package's own documentation folder. The copyright is the source package's own.
function(talmoro_install_package_docs component package)
  install(FILES ${PROJECT_SOURCE_DIR}/debian/copyright
    ${PROJECT_BINARY_DIR}/packaging/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package}
    COMPONENT ${component} EXCLUDE_FROM_ALL)
endfunction()

# The dependencies debian/control names by hand for a package, its substitution variables left
# out: those that shlibdeps cannot see, as libraries loaded while the program runs.
function(talmoro_control_depends package out_var)
  file(READ ${PROJECT_SOURCE_DIR}/debian/control control)
  if(NOT control MATCHES "\nPackage: ${package}\n([^\n]+\n)*Depends: ([^\n]*)")
    message(FATAL_ERROR "debian/control gives no dependencies of ${package}")
  endif()
  string(REGEX REPLACE "\\$\\{[^}]*\\}(, )?" "" depends "${CMAKE_MATCH_2}")
  set(${out_var} "${depends}" PARENT_SCOPE)
endfunction()

# A package's description as debian/control gives it, so both ways of packaging describe the
# packages alike: the summary, a newline, then the long text with the control file's leading
# spaces and " ." lines undone (cpack puts them back).
function(talmoro_control_description package out_var)
  file(READ ${PROJECT_SOURCE_DIR}/debian/control control)
  if(NOT control MATCHES "\nPackage: ${package}\n([^\n]+\n)*Description: ([^\n]*)((\n [^\n]*)*)")
    message(FATAL_ERROR "debian/control describes no package ${package}")
  endif()
  set(summary "${CMAKE_MATCH_2}")
  string(REPLACE "\n .\n" "\n\n" text "${CMAKE_MATCH_3}")
  string(REPLACE "\n " "\n" text "${text}")
  set(${out_var} "${summary}${text}" PARENT_SCOPE)
endfunction()

# The changelog in Debian's format, one entry for this version on its release day. Its date
# line wants the weekday, which Zeller's congruence gives.
string(REGEX MATCH "^([0-9]+)-([0-9]+)-([0-9]+)$" _ "${TALMORO_RELEASE_DATE}")
math(EXPR year "${CMAKE_MATCH_1}")
math(EXPR month "${CMAKE_MATCH_2}")
math(EXPR day "${CMAKE_MATCH_3}")
set(z_year ${year})
set(z_month ${month})
if(month LESS 3)
  math(EXPR z_year "${year} - 1")
  math(EXPR z_month "${month} + 12")
endif()
math(EXPR weekday "(${day} + 13 * (${z_month} + 1) / 5 + ${z_year} % 100 + ${z_year} % 100 / 4
  + ${z_year} / 400 + 5 * (${z_year} / 100)) % 7")
set(weekday_names Sat Sun Mon Tue Wed Thu Fri)
list(GET weekday_names ${weekday} weekday_name)
math(EXPR month_index "${month} - 1")
set(month_names Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(GET month_names ${month_index} month_name)
set(TALMORO_CONTACT "The Talmoro developers <developers@talmoro.org>")
file(WRITE ${PROJECT_BINARY_DIR}/packaging/changelog
"talmoro (${PROJECT_VERSION}) unstable; urgency=medium

  * Release ${PROJECT_VERSION}.

 -- ${TALMORO_CONTACT}  ${weekday_name}, ${day} ${month_name} ${year} 00:00:00 +0000
")
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/packaging/changelog.gz
  COMMAND gzip -9 --no-name --force --keep ${PROJECT_BINARY_DIR}/packaging/changelog
  DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog
  COMMENT "Compressing the changelog")
add_custom_target(talmoro_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog.gz)

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL cli)
talmoro_install_package_docs(cli talmoro-scan)
if(TALMORO_BUILD_UI)
  list(APPEND CPACK_COMPONENTS_ALL window)
  talmoro_install_package_docs(window talmoro)
endif()
set(CPACK_PACKAGE_NAME talmoro)
set(CPACK_PACKAGE_VENDOR "The Talmoro developers")
set(CPACK_PACKAGE_CONTACT "${TALMORO_CONTACT}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# Each package's summary is the first line of its own description: none for them all (cpack
# would put the project's description before each).
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_TALMORO_OBJCOPY ${CMAKE_OBJCOPY})
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/drop_comment_section.cmake)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SOURCE talmoro)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${PROJECT_HOMEPAGE_URL})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

set(CPACK_DEBIAN_CLI_PACKAGE_NAME talmoro-scan)
talmoro_control_description(talmoro-scan CPACK_DEBIAN_CLI_DESCRIPTION)
talmoro_control_depends(talmoro-scan CPACK_DEBIAN_CLI_PACKAGE_DEPENDS)

set(CPACK_DEBIAN_WINDOW_PACKAGE_NAME talmoro)
talmoro_control_description(talmoro CPACK_DEBIAN_WINDOW_DESCRIPTION)
set(CPACK_DEBIAN_WINDOW_PACKAGE_DEPENDS "talmoro-scan (= ${PROJECT_VERSION})")
# Qt's own Russian texts (the folder chooser, the buttons of the questions), and the font the
# window's captions are laid out for.
set(CPACK_DEBIAN_WINDOW_PACKAGE_RECOMMENDS "qt6-translations-l10n, fonts-liberation2")
include(CPack)
