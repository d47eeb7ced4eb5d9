# What `cmake --install` lays out besides the programs (each folder installs its own targets): the desktop
# entry, the file type, the icons, the manual, the documents, and on request the capture rights.
include_guard(GLOBAL)
if(PACTERRA_FUZZ)
  return()
endif()
include(GNUInstallDirs)

set(PACTERRA_DESKTOP_DIR ${PROJECT_SOURCE_DIR}/res/desktop)

# The desktop entry: opens and prints ".cap" files. The file type: "*.cap" with our files' signature, since
# the desktop's pcap type claims the same pattern.
install(FILES ${PACTERRA_DESKTOP_DIR}/pacterra.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PACTERRA_DESKTOP_DIR}/pacterra-document.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)

# The application icon is drawn in code: a small program writes it as PNGs at build time.
set(PACTERRA_ICON_SIZES 16 24 32 48 64 128 256)
set(PACTERRA_ICON_DIR ${PROJECT_BINARY_DIR}/icons/hicolor)
add_executable(pacterra-icons ${PACTERRA_DESKTOP_DIR}/WriteIcons.cpp)
target_link_libraries(pacterra-icons PRIVATE pacterra_res_analyser)
set(PACTERRA_ICON_FILES)
foreach(size IN LISTS PACTERRA_ICON_SIZES)
  list(APPEND PACTERRA_ICON_FILES ${PACTERRA_ICON_DIR}/${size}x${size}/apps/pacterra.png)
endforeach()
add_custom_command(
  OUTPUT ${PACTERRA_ICON_FILES}
  # A sanitizer build must not fail the build over the leak report of a helper.
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
          $<TARGET_FILE:pacterra-icons> ${PACTERRA_ICON_DIR} ${PACTERRA_ICON_SIZES}
  DEPENDS pacterra-icons
  COMMENT "Drawing the application icon")
add_custom_target(pacterra_icons ALL DEPENDS ${PACTERRA_ICON_FILES})
install(DIRECTORY ${PACTERRA_ICON_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)

# The manual, where the help command looks after the executable's own folder.
if(EXISTS ${PROJECT_SOURCE_DIR}/res/analyser/help)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/res/analyser/help/ DESTINATION ${CMAKE_INSTALL_DATADIR}/pacterra/help)
endif()

# README and the licence notices of the libraries we use (lower case, where the project name is not).
set(PACTERRA_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/pacterra)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PACTERRA_DESKTOP_DIR}/THIRD-PARTY-NOTICES
        DESTINATION ${PACTERRA_DOC_DIR})
foreach(licence LGPL-3 GPL-3)
  if(EXISTS /usr/share/common-licenses/${licence})
    install(FILES /usr/share/common-licenses/${licence} DESTINATION ${PACTERRA_DOC_DIR}/licenses)
  else()
    message(WARNING "/usr/share/common-licenses/${licence} is missing: the installed notices lack its text")
  endif()
endforeach()

# Capture rights, the way distributions grant them to capture tools: the "pacterra" group owns the capture
# program pacterra-capture and only its members may run it; it alone carries cap_net_raw and cap_net_admin. The
# analyser's window and pacterra-dump --capture run it and need no rights. The script is installed either way,
# for packages and for granting later.
option(PACTERRA_CAPTURE_RIGHTS "At install time, give the pacterra group the right to capture (needs root)" OFF)
install(PROGRAMS ${PACTERRA_DESKTOP_DIR}/grant-capture-rights.sh
        DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/pacterra RENAME grant-capture-rights)
if(PACTERRA_CAPTURE_RIGHTS)
  # After the programs are in place (install rules run in the order of the folders, this file last).
  install(CODE "
    if(DEFINED ENV{DESTDIR} AND NOT \"\$ENV{DESTDIR}\" STREQUAL \"\")
      message(STATUS \"Capture rights: staged install (DESTDIR); run \${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBEXECDIR}/pacterra/grant-capture-rights as root on the target\")
    else()
      execute_process(
        COMMAND \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBEXECDIR}/pacterra/grant-capture-rights\"
                \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\"
        RESULT_VARIABLE result)
      if(NOT result EQUAL 0)
        message(FATAL_ERROR \"Granting the capture rights failed: install as root, or configure with -DPACTERRA_CAPTURE_RIGHTS=OFF\")
      endif()
    endif()")
endif()
