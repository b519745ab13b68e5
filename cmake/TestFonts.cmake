# The fonts the interface tests paint with. recory_test_fonts_conf(<var>) writes a fontconfig file
# into the build tree that keeps the machine's own configuration (folders, caches, family rules) but
# admits only the font files of the packages the install step installs (scripts/font-packages.txt),
# and renders glyphs one fixed way; so a font or a font setting that only some machines have
# changes no painted pixel. <var> is set to the file. Without those packages installed (or without
# dpkg to name their files) the interface tests cannot be built: configuring stops and says so.
function(recory_test_fonts_conf out_var)
  set(_list ${PROJECT_SOURCE_DIR}/scripts/font-packages.txt)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_list})
  file(STRINGS ${_list} _packages REGEX "^[^#]")
  list(JOIN _packages ", " _names)
  string(CONCAT _remedy "Run scripts/install-deps.sh (it installs them) and configure again, or configure with "
                        "-DRECORY_GUI=OFF to build without the interface and its tests.")
  find_program(RECORY_DPKG_QUERY dpkg-query)
  if(NOT RECORY_DPKG_QUERY)
    message(FATAL_ERROR "The interface tests paint only with the fonts of ${_names}, and there is no dpkg-query "
                        "to find their files. ${_remedy}")
  endif()
  # Installed means dpkg says so (a removed package keeps its listing but not its files).
  execute_process(COMMAND ${RECORY_DPKG_QUERY} -W "-f=\${Package} \${db:Status-Status}\n" ${_packages}
                  OUTPUT_VARIABLE _states ERROR_QUIET)
  set(_missing "")
  foreach(_package IN LISTS _packages)
    if(NOT _states MATCHES "(^|\n)${_package} installed\n")
      list(APPEND _missing ${_package})
    endif()
  endforeach()
  if(_missing)
    list(JOIN _missing ", " _missing)
    message(FATAL_ERROR "The interface tests paint only with the fonts of ${_names}; not installed: ${_missing}. "
                        "${_remedy}")
  endif()
  execute_process(COMMAND ${RECORY_DPKG_QUERY} -L ${_packages}
                  OUTPUT_VARIABLE _listing ERROR_VARIABLE _error RESULT_VARIABLE _status)
  if(NOT _status EQUAL 0)
    string(STRIP "${_error}" _error)
    message(FATAL_ERROR "${_error}\nThe font files of ${_names} cannot be listed. ${_remedy}")
  endif()
  string(REPLACE "\n" ";" _files "${_listing}")
  list(FILTER _files INCLUDE REGEX "\\.(ttf|ttc|otf)$")
  set(RECORY_TEST_FONT_FILES "")
  foreach(_file IN LISTS _files)
    if(NOT EXISTS ${_file})
      message(FATAL_ERROR "${_file}, a font file of ${_names}, is missing. ${_remedy}")
    endif()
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
