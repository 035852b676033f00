# SPDX-License-Identifier: MIT
# Read by cpack before it builds the package (CPACK_PROJECT_CONFIG_FILE).

cmake_policy(VERSION 3.25)

# The files and archive members of the package are dated from the changelog's first entry, unless
# the caller sets another date, as Debian's reproducible builds do.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(ENV{SOURCE_DATE_EPOCH} "${CPACK_WYRZAB_DATE_DU_CHANGELOG}")
endif()
# The package's staging installation is not one the uninstall target should remove: it leaves
# the build's record of `cmake --install` as it is (cmake/apres_installation.cmake).
set(ENV{WYRZAB_INSTALLATION_DU_PAQUET} 1)
