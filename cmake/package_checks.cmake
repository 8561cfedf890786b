# Read by cpack before it makes a package.  Without dpkg-shlibdeps and file, CPack would quietly
# make a Debian package with no Depends at all; refuse instead.
if(CPACK_GENERATOR STREQUAL "DEB")
  find_program(MOK_DPKG_SHLIBDEPS dpkg-shlibdeps)
  find_program(MOK_FILE_PROGRAM file)
  if(NOT MOK_DPKG_SHLIBDEPS OR NOT MOK_FILE_PROGRAM)
    message(FATAL_ERROR
      "The Debian package's Depends are computed by dpkg-shlibdeps, which needs the programs "
      "dpkg-shlibdeps and file: apt-get install dpkg-dev file")
  endif()
endif()
