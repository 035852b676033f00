# SPDX-License-Identifier: MIT
# Run first by `cmake --install`: notes which of the folders the installation writes into, and of
# their parents, do not exist yet, so that the uninstall target removes those it created (when
# they are empty again) and never one that was there before.
# In: WYRZAB_DESTINATIONS, the install destinations relative to the prefix.

cmake_policy(VERSION 3.25)

set(WYRZAB_DOSSIERS_VUS)
set(WYRZAB_DOSSIERS_CREES)
foreach(destination IN LISTS WYRZAB_DESTINATIONS)
  if(IS_ABSOLUTE "${destination}")
    set(dossier "$ENV{DESTDIR}${destination}")
  else()
    set(dossier "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${destination}")
  endif()
  cmake_path(NORMAL_PATH dossier)
  string(REGEX REPLACE "(.)/$" "\\1" dossier "${dossier}")
  # From the folder up to the first one that exists.
  while(NOT dossier IN_LIST WYRZAB_DOSSIERS_VUS)
    list(APPEND WYRZAB_DOSSIERS_VUS "${dossier}")
    if(EXISTS "${dossier}")
      break()
    endif()
    list(APPEND WYRZAB_DOSSIERS_CREES "${dossier}")
    cmake_path(GET dossier PARENT_PATH parent)
    if(parent STREQUAL dossier)
      break()
    endif()
    set(dossier "${parent}")
  endwhile()
endforeach()
