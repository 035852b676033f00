# SPDX-License-Identifier: MIT
# Run last by `cmake --install`: writes what this installation put in place into the build
# folder's installation.txt, which the uninstall target reads: "f PATH" for each file, "d PATH"
# for each folder it created, paths as written (DESTDIR included). install_manifest.txt cannot
# serve alone: cpack overwrites it with the package's own paths (/usr/bin/wyrzab), which an
# uninstall must never touch. The record of an earlier installation from the same build is kept
# where its files and folders are still there, so that installing twice, even under two prefixes,
# leaves nothing behind once uninstalled.
# In: WYRZAB_RELEVE, the record's path; the variables of avant_installation.cmake.

cmake_policy(VERSION 3.25)

# The package's staging installation (cpack) leaves the record alone.
if("$ENV{WYRZAB_INSTALLATION_DU_PAQUET}")
  return()
endif()

set(lignes)
foreach(fichier IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
  list(APPEND lignes "f $ENV{DESTDIR}${fichier}")
endforeach()
# Those it meant to create and did (none of the rules wrote into some of them).
foreach(dossier IN LISTS WYRZAB_DOSSIERS_CREES)
  if(IS_DIRECTORY "${dossier}")
    list(APPEND lignes "d ${dossier}")
  endif()
endforeach()
if(EXISTS "${WYRZAB_RELEVE}")
  file(STRINGS "${WYRZAB_RELEVE}" anciennes)
  foreach(ligne IN LISTS anciennes)
    string(SUBSTRING "${ligne}" 2 -1 chemin)
    if(NOT ligne IN_LIST lignes AND (EXISTS "${chemin}" OR IS_SYMLINK "${chemin}"))
      list(APPEND lignes "${ligne}")
    endif()
  endforeach()
endif()
list(JOIN lignes "\n" texte)
file(WRITE "${WYRZAB_RELEVE}" "${texte}\n")
