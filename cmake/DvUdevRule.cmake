# The udev rule that lets the user at the desktop's seat open the driver's USB
# printers: systemd-logind gives that user an ACL on each device node tagged
# "uaccess". Group and mode stay as Debian sets them. The rule names the
# printers by the maker's USB vendor id (DV_USB_VENDOR_ID); without one it
# names no device (the README says why and what to do).
#
# Included by the top CMakeLists.txt, or run as a script to write the rule
# for a given id (the tests do):
#   cmake -DDV_USB_VENDOR_ID=<hex or empty> -DDV_UDEV_RULE_OUT=<file> -P DvUdevRule.cmake

# Its name sorts before 71-seat.rules and 73-seat-late.rules, which turn the
# tag into the seat's ACL.
set(DV_UDEV_RULE_NAME 70-dv-usb-printers.rules)

# dv_normalise_usb_vendor_id(TEXT OUT): the id as udev and sysfs write it,
# four lowercase hexadecimal digits ("0x" optional in TEXT); empty for an
# empty TEXT. Anything else that is not an id from 0001 to ffff stops.
function(dv_normalise_usb_vendor_id text out)
  string(STRIP "${text}" t)
  if(t STREQUAL "")
    set(${out} "" PARENT_SCOPE)
    return()
  endif()
  string(TOLOWER "${t}" t)
  string(REGEX REPLACE "^0x" "" digits "${t}")
  string(REGEX REPLACE "^0+" "" digits "${digits}")
  string(LENGTH "${digits}" n)
  if(NOT t MATCHES "^(0x)?[0-9a-f]+$" OR n EQUAL 0 OR n GREATER 4)
    message(FATAL_ERROR "DV_USB_VENDOR_ID \"${text}\" is not a USB vendor id (hexadecimal, 0001 to ffff)")
  endif()
  string(SUBSTRING "0000${digits}" ${n} 4 id)
  set(${out} "${id}" PARENT_SCOPE)
endfunction()

# dv_write_udev_rule(ID FILE): the rule for ID (as dv_normalise_usb_vendor_id
# gives it, or empty) into FILE.
function(dv_write_udev_rule id file)
  set(text "# Written by the card printer driver's build. The user at the desktop's seat
# gets an ACL (systemd-logind's uaccess tag) on the device node of each USB
# printer the driver's link looks for. Group and mode stay as udev's
# defaults set them.
")
  if(id STREQUAL "")
    string(APPEND text "#
# The build was given no USB vendor id (-DDV_USB_VENDOR_ID), so this names
# no device. Reconfigure with the maker's id and install again, or add the
# line below with the id (four lowercase hexadecimal digits) in a rule file
# of your own in /etc/udev/rules.d:
# ACTION!=\"remove\", SUBSYSTEM==\"usb\", ENV{DEVTYPE}==\"usb_device\", ATTR{idVendor}==\"XXXX\", TAG+=\"uaccess\"
")
  else()
    string(APPEND text "ACTION!=\"remove\", SUBSYSTEM==\"usb\", ENV{DEVTYPE}==\"usb_device\", ATTR{idVendor}==\"${id}\", TAG+=\"uaccess\"\n")
  endif()
  file(WRITE "${file}" "${text}")
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  if(DEFINED DV_UDEV_RULE_OUT)
    dv_normalise_usb_vendor_id("${DV_USB_VENDOR_ID}" dv_id)
    dv_write_udev_rule("${dv_id}" "${DV_UDEV_RULE_OUT}")
  endif()
  return()
endif()

set(DV_USB_VENDOR_ID "" CACHE STRING
  "The printer maker's USB vendor id (hexadecimal): the programs' default and the udev rule's match")
set(DV_UDEV_RULES_DIR /lib/udev/rules.d CACHE PATH "Where udev looks for the rules of installed packages")
dv_normalise_usb_vendor_id("${DV_USB_VENDOR_ID}" DV_USB_VENDOR_ID_HEX)

# dv_install_udev_rule(): writes the rule into the build tree and installs
# it. An install onto this machine (no DESTDIR) with udev running applies it
# at once to the printers already plugged in.
function(dv_install_udev_rule)
  set(rule ${CMAKE_BINARY_DIR}/${DV_UDEV_RULE_NAME})
  dv_write_udev_rule("${DV_USB_VENDOR_ID_HEX}" ${rule})
  install(FILES ${rule} DESTINATION ${DV_UDEV_RULES_DIR} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  find_program(DV_UDEVADM udevadm PATHS /bin /sbin /usr/bin /usr/sbin)
  if(NOT DV_UDEVADM OR DV_USB_VENDOR_ID_HEX STREQUAL "")
    return()
  endif()
  install(CODE "
    if(\"\$ENV{DESTDIR}\" STREQUAL \"\" AND EXISTS /run/udev/control)
      message(STATUS \"Applying the udev rule to the printers plugged in: ${DV_UDEVADM}\")
      execute_process(COMMAND \"${DV_UDEVADM}\" control --reload-rules RESULT_VARIABLE dv_udev_status)
      if(dv_udev_status EQUAL 0)
        execute_process(COMMAND \"${DV_UDEVADM}\" trigger --action=change --subsystem-match=usb
                                --attr-match=idVendor=${DV_USB_VENDOR_ID_HEX} RESULT_VARIABLE dv_udev_status)
      endif()
      if(NOT dv_udev_status EQUAL 0)
        message(WARNING \"udevadm failed (\${dv_udev_status}): plug the printer in again\")
      endif()
    endif()")
endfunction()
