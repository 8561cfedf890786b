# The package's maintainer and date, worked out when the package is made (in cpack, whose
# environment is the packager's), not at the configure.

# The maintainer as Debian's own tools (dch, debchange) take it: DEBFULLNAME and DEBEMAIL, where
# DEBEMAIL may also be "Name <address>"; else NAME and EMAIL the same way; else git's user.name
# and user.email.  Sets out_var to "Name <address>", or to "" when no address is known.
function(mok_package_maintainer out_var source_dir)
  set(name "$ENV{DEBFULLNAME}")
  set(email "")
  foreach(variable DEBEMAIL EMAIL)
    set(value "$ENV{${variable}}")
    if(value MATCHES "^(.*[^ \t])[ \t]*<([^<>]+)>[ \t]*$")
      if(name STREQUAL "")
        set(name "${CMAKE_MATCH_1}")
      endif()
      set(value "${CMAKE_MATCH_2}")
    endif()
    if(email STREQUAL "" AND NOT value STREQUAL "")
      set(email "${value}")
    endif()
  endforeach()
  if(name STREQUAL "")
    set(name "$ENV{NAME}")
  endif()
  find_program(MOK_GIT git)
  foreach(field name email)
    if(${field} STREQUAL "" AND MOK_GIT)
      execute_process(COMMAND ${MOK_GIT} -C "${source_dir}" config "user.${field}"
                      OUTPUT_VARIABLE ${field} OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    endif()
  endforeach()
  if(email STREQUAL "")
    set(${out_var} "" PARENT_SCOPE)
  else()
    if(name STREQUAL "")
      set(name "the mok developers")
    endif()
    set(${out_var} "${name} <${email}>" PARENT_SCOPE)
  endif()
endfunction()

# SOURCE_DATE_EPOCH as given, else the date of the source's last commit, else the time the
# source's CMakeLists.txt was last changed: the package's files and its changelog carry it, so
# two packages of one commit are the same bytes.
function(mok_source_date_epoch out_var source_dir)
  set(epoch "$ENV{SOURCE_DATE_EPOCH}")
  find_program(MOK_GIT git)
  if(epoch STREQUAL "" AND MOK_GIT)
    execute_process(COMMAND ${MOK_GIT} -C "${source_dir}" log -1 --format=%ct
                    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
  if(NOT epoch MATCHES "^[0-9]+$")
    file(TIMESTAMP "${source_dir}/CMakeLists.txt" epoch "%s" UTC)
  endif()
  set(${out_var} "${epoch}" PARENT_SCOPE)
endfunction()
