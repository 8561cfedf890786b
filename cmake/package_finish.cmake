# Run by cpack once the Debian package is made (CPACK_POST_BUILD_SCRIPTS): the package is made
cmake_minimum_required(VERSION 3.25)
# again by dpkg-deb from its own files with Built-Using added, which CPack cannot write, every
# file's time set to SOURCE_DATE_EPOCH and root as the owner, so that two packages of one commit
# are the same bytes.
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  if(NOT deb MATCHES "\\.deb$")
    continue()
  endif()
  set(tree "${deb}.tree")
  file(REMOVE_RECURSE "${tree}")
  execute_process(COMMAND dpkg-deb --raw-extract "${deb}" "${tree}" COMMAND_ERROR_IS_FATAL ANY)
  if(NOT CPACK_MOK_BUILT_USING STREQUAL "")
    file(READ "${tree}/DEBIAN/control" control)
    string(STRIP "${control}" control)
    file(WRITE "${tree}/DEBIAN/control" "${control}\nBuilt-Using: ${CPACK_MOK_BUILT_USING}\n")
  endif()
  execute_process(COMMAND find "${tree}" -exec touch -h -d "@$ENV{SOURCE_DATE_EPOCH}" {} +
                  COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND dpkg-deb --root-owner-group -Zxz --build "${tree}" "${deb}"
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE "${tree}")
endforeach()
