# SPDX-License-Identifier: MIT
# Run by `cmake --install` (and by cpack's staging installation): the manual pages name the
# documentation folder of the prefix they are installed under, known only now (the --prefix of
# `cmake --install`). The sources name Debian's /usr/share/doc/wyrzab; each page is written with
# the installed folder in its place, compressed as Debian installs pages (-n: no name or date
# inside, so that the same sources give the same bytes), and installed.
# In: WYRZAB_SOURCES, WYRZAB_CONSTRUCTION (the build folder), WYRZAB_DOCDIR, WYRZAB_MANDIR.

cmake_policy(VERSION 3.25)

if(IS_ABSOLUTE "${WYRZAB_DOCDIR}")
  set(documentation "${WYRZAB_DOCDIR}")
else()
  set(documentation "${CMAKE_INSTALL_PREFIX}/${WYRZAB_DOCDIR}")
endif()
cmake_path(NORMAL_PATH documentation)
string(REGEX REPLACE "(.)/$" "\\1" documentation "${documentation}")
# Roff: a backslash is written \e, and a minus in a path \- (a bare - may print as a hyphen).
string(REPLACE "\\" "\\e" documentation_roff "${documentation}")
string(REPLACE "-" "\\-" documentation_roff "${documentation_roff}")

if(IS_ABSOLUTE "${WYRZAB_MANDIR}")
  set(pages "${WYRZAB_MANDIR}")
else()
  set(pages "${CMAKE_INSTALL_PREFIX}/${WYRZAB_MANDIR}")
endif()
set(ecrites "${WYRZAB_CONSTRUCTION}/doc/installees")
file(MAKE_DIRECTORY "${ecrites}")
foreach(page wyrzab.1 wyr.5)
  file(READ "${WYRZAB_SOURCES}/doc/${page}" texte)
  string(REPLACE "/usr/share/doc/wyrzab" "${documentation_roff}" texte "${texte}")
  file(WRITE "${ecrites}/${page}" "${texte}")
  execute_process(COMMAND gzip -9nc "${ecrites}/${page}" OUTPUT_FILE "${ecrites}/${page}.gz"
    RESULT_VARIABLE statut)
  if(NOT statut EQUAL 0)
    message(FATAL_ERROR "gzip failed on ${ecrites}/${page}")
  endif()
  string(REGEX REPLACE ".*\\." "" section "${page}")
  file(INSTALL DESTINATION "${pages}/man${section}" TYPE FILE
    PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ FILES "${ecrites}/${page}.gz")
endforeach()
