# SPDX-License-Identifier: MIT
# The uninstall target: removes what `cmake --install` from this build put in place, as
# apres_installation.cmake recorded it: every file, then every folder the installation created,
# when it is empty (the deepest first). Nothing else: a folder that existed before, or that holds
# anything now, stays. A file already gone is reported and passed over.
#   cmake -DWYRZAB_RELEVE=BUILD/installation.txt -P desinstaller.cmake

cmake_policy(VERSION 3.25)

if(NOT EXISTS "${WYRZAB_RELEVE}")
  message(STATUS "Nothing installed from this build (no ${WYRZAB_RELEVE})")
  return()
endif()
file(STRINGS "${WYRZAB_RELEVE}" lignes)
set(dossiers)
foreach(ligne IN LISTS lignes)
  string(SUBSTRING "${ligne}" 0 2 sorte)
  string(SUBSTRING "${ligne}" 2 -1 chemin)
  if(sorte STREQUAL "d ")
    list(APPEND dossiers "${chemin}")
  elseif(IS_SYMLINK "${chemin}" OR EXISTS "${chemin}")
    if(IS_DIRECTORY "${chemin}" AND NOT IS_SYMLINK "${chemin}")
      message(FATAL_ERROR "A folder stands where ${chemin} was installed: left as it is")
    endif()
    message(STATUS "Removing: ${chemin}")
    file(REMOVE "${chemin}")
    if(IS_SYMLINK "${chemin}" OR EXISTS "${chemin}")
      message(FATAL_ERROR "Could not remove ${chemin}")
    endif()
  else()
    message(STATUS "Already absent: ${chemin}")
  endif()
endforeach()
# A path sorts after its own parent: in descending order every folder comes before its parent.
list(SORT dossiers ORDER DESCENDING)
foreach(dossier IN LISTS dossiers)
  if(IS_DIRECTORY "${dossier}" AND NOT IS_SYMLINK "${dossier}")
    file(GLOB contenu LIST_DIRECTORIES true "${dossier}/*" "${dossier}/.*")
    if(contenu)
      message(STATUS "Kept, not empty: ${dossier}")
    else()
      message(STATUS "Removing folder: ${dossier}")
      file(REMOVE_RECURSE "${dossier}")
    endif()
  endif()
endforeach()
file(REMOVE "${WYRZAB_RELEVE}")
