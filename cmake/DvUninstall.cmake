# Removes what the last "cmake --install" of this build tree wrote: every file
# listed in its install_manifest.txt, under the DESTDIR that install used
# (recorded in install_destdir.txt), then the driver's images folder and the
# driver folder when they are left empty, and refreshes the loader cache when
# the library left the system's library folder. Run by the target
# "uninstall":
#   cmake --build <build> --target uninstall
# Inputs (-D): DV_MANIFEST, DV_DESTDIR_FILE, DV_LIBDIR, DV_IMAGES_DIR,
# DV_LDCONFIG (may be empty).
cmake_policy(VERSION 3.18)

if(NOT EXISTS "${DV_MANIFEST}")
  message(FATAL_ERROR "Nothing to remove: ${DV_MANIFEST} is missing (run cmake --install first)")
endif()

# The manifest lists the paths without DESTDIR.
set(dv_stage "")
if(EXISTS "${DV_DESTDIR_FILE}")
  file(READ "${DV_DESTDIR_FILE}" dv_stage)
  string(STRIP "${dv_stage}" dv_stage)
endif()
if(NOT dv_stage STREQUAL "")
  message(STATUS "The install was staged under ${dv_stage}")
endif()

file(STRINGS "${DV_MANIFEST}" dv_listed)
set(dv_files)
foreach(f IN LISTS dv_listed)
  if(NOT f STREQUAL "")
    list(APPEND dv_files "${dv_stage}${f}")
  endif()
endforeach()
set(dv_failed)
set(dv_refresh FALSE)
set(dv_folders)
string(REGEX REPLACE "/+$" "" dv_images "${DV_IMAGES_DIR}")
foreach(f IN LISTS dv_files)
  if(f STREQUAL "")
    continue()
  endif()
  if(EXISTS "${f}" OR IS_SYMLINK "${f}")
    message(STATUS "Removing ${f}")
    file(REMOVE "${f}")
    if(EXISTS "${f}" OR IS_SYMLINK "${f}")
      list(APPEND dv_failed "${f}")
      continue()
    endif()
  else()
    message(STATUS "Already gone: ${f}")
  endif()
  get_filename_component(dir "${f}" DIRECTORY)
  # The library left the system's library folder itself, not a staged copy.
  if(dv_stage STREQUAL "" AND dir STREQUAL "${DV_LIBDIR}" AND f MATCHES "/libskdxml\\.so")
    set(dv_refresh TRUE)
  endif()
  # The driver's images folder, staged or not, and the driver folder above it.
  string(LENGTH "${dv_images}" n)
  string(LENGTH "${dir}" m)
  if(m GREATER_EQUAL n)
    math(EXPR at "${m} - ${n}")
    string(SUBSTRING "${dir}" ${at} -1 tail)
    if(tail STREQUAL dv_images)
      get_filename_component(parent "${dir}" DIRECTORY)
      list(APPEND dv_folders "${dir}" "${parent}")
    endif()
  endif()
endforeach()

list(REMOVE_DUPLICATES dv_folders)
foreach(d IN LISTS dv_folders)
  file(GLOB left LIST_DIRECTORIES true "${d}/*" "${d}/.*")
  if(IS_DIRECTORY "${d}" AND NOT left)
    message(STATUS "Removing the empty folder ${d}")
    file(REMOVE_RECURSE "${d}")
  elseif(IS_DIRECTORY "${d}")
    message(STATUS "Keeping ${d}: it holds files the install did not write")
  endif()
endforeach()

if(dv_refresh AND DV_LDCONFIG)
  message(STATUS "Refreshing the loader cache: ${DV_LDCONFIG}")
  execute_process(COMMAND "${DV_LDCONFIG}" RESULT_VARIABLE dv_status)
  if(NOT dv_status EQUAL 0)
    message(WARNING "ldconfig failed (${dv_status}): run it as root")
  endif()
endif()

if(dv_failed)
  list(JOIN dv_failed "\n  " text)
  message(FATAL_ERROR "Could not remove (run as root):\n  ${text}")
endif()
