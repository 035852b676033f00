# SPDX-License-Identifier: MIT
# Run by cpack once the package is built (CPACK_POST_BUILD_SCRIPTS): cpack gives each member of
# the .deb archive (debian-binary, control.tar.gz, data.tar.gz) the mode its file had on disk,
# which the umask of the build chose. Each member's header is given mode 100644, as dpkg-deb
# writes it, so that the package's bytes do not depend on the umask.
# An ar header is 60 bytes: name 16, date 12, owner 6, group 6, mode 8, size 10, "`\n"; a member
# of odd size is followed by a newline.

cmake_policy(VERSION 3.25)

set(script [=[
paquet=$1
taille=$(stat -c %s "$paquet")
[ "$(head -c 8 "$paquet")" = '!<arch>' ] || { echo "$paquet: not an ar archive" >&2; exit 1; }
debut=8
while [ "$debut" -lt "$taille" ]; do
  octets=$(dd if="$paquet" bs=1 skip=$((debut + 48)) count=10 2>/dev/null | tr -d ' ')
  printf '100644  ' | dd of="$paquet" bs=1 seek=$((debut + 40)) conv=notrunc 2>/dev/null
  debut=$((debut + 60 + octets + octets % 2))
done
]=])
foreach(paquet IN LISTS CPACK_PACKAGE_FILES)
  execute_process(COMMAND sh -c "${script}" sh "${paquet}" RESULT_VARIABLE statut)
  if(NOT statut EQUAL 0)
    message(FATAL_ERROR "could not set the modes of the members of ${paquet}")
  endif()
endforeach()
