# The Debian package (cpack -G DEB, run by scripts/package.sh): whatever `cmake --install`
# installs, under /usr, with the licence and the changelog in its documentation folder.

# The licence in Debian's machine-readable copyright format, written from LICENSE: the text
# after the copyright line, each line indented by one space and empty lines as " .".
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
string(REGEX REPLACE "^.*Copyright \\(c\\) ([^\n]*)\n\n" "" licence_terms "${licence}")
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" _ "${licence}")
set(copyright_holder "${CMAKE_MATCH_1}")
string(REGEX REPLACE "\n$" "" licence_terms "${licence_terms}")
string(REGEX REPLACE "\n\n" "\n.\n" licence_terms "${licence_terms}")
string(REGEX REPLACE "\n" "\n " licence_terms " ${licence_terms}")
file(WRITE ${PROJECT_BINARY_DIR}/packaging/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: talmoro
Source: ${PROJECT_HOMEPAGE_URL}

Files: *
Copyright: ${copyright_holder}
License: Expat
${licence_terms}
")
install(FILES ${PROJECT_BINARY_DIR}/packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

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
install(FILES ${PROJECT_BINARY_DIR}/packaging/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME talmoro)
set(CPACK_PACKAGE_VENDOR "The Talmoro developers")
set(CPACK_PACKAGE_CONTACT "${TALMORO_CONTACT}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "scanner for six historic DOS and Windows 9x viruses")
set(CPACK_PACKAGE_DESCRIPTION [[
Talmoro checks a folder tree for six historic viruses of DOS and Windows 9x
programs: it matches every .exe and .com file against six built-in byte
signatures and lists each file with its verdict. A double click on an
infected file cures it, restoring the program in place or deleting it where
nothing is left to restore. The command talmoro-scan runs the same scan from
a terminal.

It knows these six viruses and nothing else, and its signatures never change:
it is meant for old software collections, archives and disk images, and it is
no protection for a modern system.]])
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${PROJECT_HOMEPAGE_URL})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's own Russian texts (the folder chooser, the buttons of the questions).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-translations-l10n)
include(CPack)
