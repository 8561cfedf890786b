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

  # The maintainer and the date, from the packager's environment; the changelog written while
  # the package is made (cmake_install.cmake, component debian_files) and the finishing step
  # (package_finish.cmake) read them back from it.
  include(${CPACK_MOK_SOURCE_DIR}/cmake/package_maintainer.cmake)
  if(NOT CPACK_MOK_MAINTAINER STREQUAL "")
    set(maintainer "${CPACK_MOK_MAINTAINER}")
  else()
    mok_package_maintainer(maintainer "${CPACK_MOK_SOURCE_DIR}")
  endif()
  if(maintainer STREQUAL "")
    set(maintainer "the mok developers <mok@localhost>")
    message(NOTICE
      "mok: the package's maintainer is a placeholder, ${maintainer}, which lintian rejects; "
      "set DEBFULLNAME and DEBEMAIL (as for dch), or git's user.name and user.email, and make "
      "the package again for one that is lintian-clean")
  endif()
  set(CPACK_PACKAGE_CONTACT "${maintainer}")
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${maintainer}")
  set(ENV{MOK_PACKAGE_MAINTAINER} "${maintainer}")
  mok_source_date_epoch(epoch "${CPACK_MOK_SOURCE_DIR}")
  set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
endif()
