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
