# The hardening Debian builds its packages with: a position-independent executable, the stack
# protector, fortified C library calls, and a read-only relocation table bound at start-up
# (relro, bindnow).  Sanitizer and fuzz builds go without: they check more, and fortify's
# replacements of the C library calls stand in their way.
if(NOT MOK_SANITIZE AND NOT MOK_FUZZ)
  include(CheckPIESupported)
  check_pie_supported()
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  add_compile_options(-fstack-protector-strong)
  # Fortify works only on optimized code, and warns without it.
  add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
  add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()
