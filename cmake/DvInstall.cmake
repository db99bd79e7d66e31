# Install rules shared by the folders.
include(GNUInstallDirs)

# dv_install_rpath(TARGET DESTINATION): the installed program finds the
# installed libskdxml through a run path relative to its own folder, so it
# needs no loader setting, and a staged (DESTDIR) or moved tree keeps
# finding its own copy before any other in the loader cache.
function(dv_install_rpath target destination)
  set(dest ${destination})
  if(NOT IS_ABSOLUTE "${dest}")
    set(dest ${CMAKE_INSTALL_PREFIX}/${dest})
  endif()
  file(RELATIVE_PATH rel ${dest} ${CMAKE_INSTALL_FULL_LIBDIR})
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "\$ORIGIN/${rel}")
endfunction()

# dv_install_refresh_loader_cache(): after the library is installed into a
# system prefix (/usr, /usr/local) with no DESTDIR, ldconfig runs, so the
# library is known at once to everything else (ldd, other programs).
function(dv_install_refresh_loader_cache)
  find_program(DV_LDCONFIG ldconfig PATHS /sbin /usr/sbin)
  if(NOT DV_LDCONFIG)
    return()
  endif()
  install(CODE "
    if(\"\$ENV{DESTDIR}\" STREQUAL \"\" AND CMAKE_INSTALL_PREFIX MATCHES \"^/usr(/local)?/?\$\")
      message(STATUS \"Refreshing the loader cache: ${DV_LDCONFIG}\")
      execute_process(COMMAND \"${DV_LDCONFIG}\" RESULT_VARIABLE dv_ldconfig_status)
      if(NOT dv_ldconfig_status EQUAL 0)
        message(WARNING \"ldconfig failed (\${dv_ldconfig_status}): run it as root\")
      endif()
    endif()")
endfunction()

# dv_add_uninstall_target(): "cmake --build <build> --target uninstall" removes
# what the last "cmake --install" of the build tree wrote (its
# install_manifest.txt, under the DESTDIR that install used, which it
# records) and refreshes the loader cache (DvUninstall.cmake).
function(dv_add_uninstall_target)
  install(CODE "file(WRITE \"${CMAKE_BINARY_DIR}/install_destdir.txt\" \"\$ENV{DESTDIR}\")")
  find_program(DV_LDCONFIG ldconfig PATHS /sbin /usr/sbin)
  set(ldconfig "")
  if(DV_LDCONFIG)
    set(ldconfig ${DV_LDCONFIG})
  endif()
  add_custom_target(uninstall
    COMMAND ${CMAKE_COMMAND} -DDV_MANIFEST=${CMAKE_BINARY_DIR}/install_manifest.txt
            -DDV_DESTDIR_FILE=${CMAKE_BINARY_DIR}/install_destdir.txt -DDV_LIBDIR=${CMAKE_INSTALL_FULL_LIBDIR} -DDV_IMAGES_DIR=${DV_DRIVER_IMAGES_DIR}
            -DDV_LDCONFIG=${ldconfig} -P ${PROJECT_SOURCE_DIR}/cmake/DvUninstall.cmake
    VERBATIM)
endfunction()
