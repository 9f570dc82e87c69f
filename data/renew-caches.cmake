# Renews the desktop's caches over what was installed: the shared MIME
# database, the MIME cache of the desktop entries and the hicolor icon
# cache, each when its tool is present. Writes only below the prefix. A
# tool that fails is reported; the installed files stay.
#
# A staged installation (DESTDIR, as packages are made) is left without
# caches: they belong to the system the package lands on, whose own tools
# renew them there, and a package that carried them would overwrite the
# system's.
if(NOT "$ENV{DESTDIR}" STREQUAL "")
  message(STATUS "DESTDIR set: the desktop's caches are left to the system that installs the files")
  return()
endif()
set(_share "${MORVEK_INSTALL_DATADIR}")
if(NOT IS_ABSOLUTE "${_share}")
  set(_share "${CMAKE_INSTALL_PREFIX}/${_share}")
endif()

function(morvek_renew tool)
  find_program(_exe ${tool} NO_CACHE)
  if(NOT _exe)
    return()
  endif()
  execute_process(COMMAND ${_exe} ${ARGN} RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    message(WARNING "${tool} ${ARGN} failed (${_rc}); the desktop may not know the new files until it runs")
  endif()
endfunction()

morvek_renew(update-mime-database "${_share}/mime")
morvek_renew(update-desktop-database -q "${_share}/applications")
# -t: an installation of its own (a prefix of its own) may have no
# index.theme of the hicolor theme.
morvek_renew(gtk-update-icon-cache -q -t -f "${_share}/icons/hicolor")
