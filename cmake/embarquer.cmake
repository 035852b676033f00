# SPDX-License-Identifier: MIT
# Writes SORTIE, a C++ header that holds each file of SOURCES as a std::string_view named after
# the file ("page.css" -> web_page_css), every byte written as an escape: the files are kept as
# they are, whatever characters they hold.
#   cmake -DSORTIE=header.h "-DSOURCES=a;b" -P embarquer.cmake
set(texte "// SPDX-License-Identifier: MIT\n// Generated from the files under web/ at build time.\n")
string(APPEND texte "#pragma once\n#include <string_view>\n\nnamespace wyrzab {\n")
foreach(source ${SOURCES})
  get_filename_component(nom ${source} NAME)
  string(MAKE_C_IDENTIFIER "web_${nom}" identifiant)
  file(READ ${source} hex HEX)
  string(LENGTH "${hex}" longueur)
  math(EXPR octets "${longueur} / 2")
  # A line of the literal every 32 bytes; then each byte as \xHH.
  string(REGEX REPLACE "([0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f])"
         "\\1g" hex "${hex}")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" hex "${hex}")
  string(REPLACE "g" "\"\n    \"" hex "${hex}")
  string(APPEND texte "\ninline constexpr std::string_view ${identifiant}{\n    \"${hex}\",\n    ${octets}};\n")
endforeach()
string(APPEND texte "\n}  // namespace wyrzab\n")
# Written only when it changed, so that what includes it is not rebuilt for nothing.
file(WRITE ${SORTIE}.nouveau "${texte}")
file(COPY_FILE ${SORTIE}.nouveau ${SORTIE} ONLY_IF_DIFFERENT)
file(REMOVE ${SORTIE}.nouveau)
