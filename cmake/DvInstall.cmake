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

# Where the filter and the root copy service leave files of their own, which
# the removal takes away too (the README lists them). A staged install
# (DESTDIR) removes them under its stage only.
set(DV_CUPS_CACHE_DIR /var/cache/cups CACHE PATH "The scheduler's cache folder (CUPS_CACHEDIR), where the filter writes")
set(DV_ROOTCOPY_LOG /var/log/dvrootcopyd.log CACHE FILEPATH "The root copy service's log without systemd")
set(DV_ROOTCOPY_RUN_DIR /run/dvrootcopyd CACHE PATH "The root copy service's private folder")

# dv_install_record_begin(): the first install step notes which of the
# install's folders (and the folders above them) do not exist yet, so the
# removal takes away just those, once they are empty. Called before any
# install rule; the folders are listed at the end of the configuration
# (dv_add_uninstall_target) in dv_install_folders.cmake.
function(dv_install_record_begin)
  install(CODE "
    include(\"${CMAKE_BINARY_DIR}/dv_install_folders.cmake\")
    set(dv_install_new_folders)
    foreach(dv_dir IN LISTS dv_install_folders)
      while(NOT dv_dir STREQUAL \"/\" AND NOT dv_dir STREQUAL \"\" AND NOT EXISTS \"\$ENV{DESTDIR}\${dv_dir}\")
        list(APPEND dv_install_new_folders \"\${dv_dir}\")
        get_filename_component(dv_dir \"\${dv_dir}\" DIRECTORY)
      endwhile()
    endforeach()")
endfunction()

# dv_add_uninstall_target(): "cmake --build <build> --target uninstall" removes
# what the last "cmake --install" of the build tree wrote (its
# install_manifest.txt, under the DESTDIR that install used, which it
# records), the filter's and the service's own files, the folders the
# install made once they are empty, and refreshes the loader cache
# (DvUninstall.cmake). Called after every folder's install rules.
function(dv_add_uninstall_target)
  # Every folder an install rule writes into.
  set(folders ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_SBINDIR} ${CMAKE_INSTALL_FULL_LIBDIR}
      ${DV_CUPS_FILTER_DIR} ${DV_CUPS_MODEL_DIR} ${DV_DRIVER_IMAGES_DIR} ${DV_SYSTEMD_UNIT_DIR}
      ${DV_UDEV_RULES_DIR})
  list(TRANSFORM folders REPLACE "/+$" "")
  list(REMOVE_DUPLICATES folders)
  file(WRITE ${CMAKE_BINARY_DIR}/dv_install_folders.cmake "set(dv_install_folders \"${folders}\")\n")
  # The folders made by this install join those an earlier install of the
  # same stage made, so installing twice forgets none.
  set(record ${CMAKE_BINARY_DIR}/install_folders.txt)
  set(stage_file ${CMAKE_BINARY_DIR}/install_destdir.txt)
  install(CODE "
    set(dv_made \"\${dv_install_new_folders}\")
    if(EXISTS \"${stage_file}\" AND EXISTS \"${record}\")
      file(READ \"${stage_file}\" dv_old_stage)
      if(dv_old_stage STREQUAL \"\$ENV{DESTDIR}\")
        file(STRINGS \"${record}\" dv_old_made)
        list(APPEND dv_made \${dv_old_made})
      endif()
    endif()
    set(dv_kept)
    foreach(dv_dir IN LISTS dv_made)
      if(IS_DIRECTORY \"\$ENV{DESTDIR}\${dv_dir}\")
        list(APPEND dv_kept \"\${dv_dir}\")
      endif()
    endforeach()
    list(REMOVE_DUPLICATES dv_kept)
    list(JOIN dv_kept \"\\n\" dv_text)
    file(WRITE \"${record}\" \"\${dv_text}\")
    file(WRITE \"${stage_file}\" \"\$ENV{DESTDIR}\")")
  find_program(DV_LDCONFIG ldconfig PATHS /sbin /usr/sbin)
  set(ldconfig "")
  if(DV_LDCONFIG)
    set(ldconfig ${DV_LDCONFIG})
  endif()
  add_custom_target(uninstall
    COMMAND ${CMAKE_COMMAND} -DDV_MANIFEST=${CMAKE_BINARY_DIR}/install_manifest.txt
            -DDV_DESTDIR_FILE=${stage_file} -DDV_FOLDERS_FILE=${record}
            -DDV_LIBDIR=${CMAKE_INSTALL_FULL_LIBDIR} -DDV_IMAGES_DIR=${DV_DRIVER_IMAGES_DIR}
            -DDV_CACHE_DIR=${DV_CUPS_CACHE_DIR} -DDV_SERVICE_LOG=${DV_ROOTCOPY_LOG} -DDV_SERVICE_RUN_DIR=${DV_ROOTCOPY_RUN_DIR}
            -DDV_LDCONFIG=${ldconfig} -P ${PROJECT_SOURCE_DIR}/cmake/DvUninstall.cmake
    VERBATIM)
endfunction()
