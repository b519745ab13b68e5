# The fonts the interface tests paint with. recory_test_fonts_conf(<var>) writes a fontconfig file
# into the build tree that keeps the machine's own configuration (folders, caches, family rules) but
# admits only the font files of the packages the install step installs (scripts/font-packages.txt),
# and renders glyphs one fixed way; so a font that only some machines have changes no painted
# pixel. <var> is set to the file, or to "" when the package manager cannot name the files (the
# tests then paint with whatever fonts the machine has, and the configure step says so).
function(recory_test_fonts_conf out_var)
  set(${out_var} "" PARENT_SCOPE)
  set(_list ${PROJECT_SOURCE_DIR}/scripts/font-packages.txt)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_list})
  file(STRINGS ${_list} _packages REGEX "^[^#]")
  find_program(RECORY_DPKG_QUERY dpkg-query)
  if(NOT RECORY_DPKG_QUERY)
    message(WARNING "No dpkg-query to list the fonts of ${_packages}: the interface tests paint with the machine's fonts")
    return()
  endif()
  execute_process(COMMAND ${RECORY_DPKG_QUERY} -L ${_packages}
                  OUTPUT_VARIABLE _listing ERROR_VARIABLE _error RESULT_VARIABLE _status)
  if(NOT _status EQUAL 0)
    string(STRIP "${_error}" _error)
    message(WARNING "${_error}\nThe interface tests paint with the machine's fonts until scripts/install-deps.sh "
                    "has installed ${_packages} and the build is configured again")
    return()
  endif()
  string(REPLACE "\n" ";" _files "${_listing}")
  list(FILTER _files INCLUDE REGEX "\\.(ttf|ttc|otf)$")
  set(RECORY_TEST_FONT_FILES "")
  foreach(_file IN LISTS _files)
    string(APPEND RECORY_TEST_FONT_FILES "      <pattern><patelt name=\"file\"><string>${_file}</string></patelt></pattern>\n")
  endforeach()
  # The machine's main configuration file, where fontconfig itself was told to look for it.
  pkg_get_variable(RECORY_FONTCONFIG_CONFDIR fontconfig confdir)
  if(NOT RECORY_FONTCONFIG_CONFDIR)
    set(RECORY_FONTCONFIG_CONFDIR /etc/fonts)
  endif()
  set(_conf ${PROJECT_BINARY_DIR}/tests/fonts.conf)
  configure_file(${PROJECT_SOURCE_DIR}/tests/fonts.conf.in ${_conf} @ONLY)
  set(${out_var} ${_conf} PARENT_SCOPE)
endfunction()
