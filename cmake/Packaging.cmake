# The analyser as a Debian package, made by CPack from the project's install rules (`cpack -G DEB` in a
# build folder). Its dependencies are found by dpkg-shlibdeps from the libraries its programs link. The
# launcher's medium component is not part of the package.
include_guard(GLOBAL)

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "pacterra")
set(CPACK_PACKAGE_VENDOR "Pacterra")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Ethernet packet analyser")
set(CPACK_PACKAGE_DESCRIPTION
  "Captures the frames of a network adapter, filters them by protocol and\n\
port, lists them, decodes each header into a tree beside a hexadecimal\n\
dump, and saves, loads and prints captures.")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_NAME "pacterra")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Pacterra <info@pacterra.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION "net")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
if(PACTERRA_LAUNCHER_WEB_LINK)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${PACTERRA_LAUNCHER_WEB_LINK}")
else()
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.pacterra.example/")
endif()
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The X11 platform plugin, which Qt loads at run time, comes with libqt6gui6, a library dependency.
# setcap gives the capture program its rights at install time.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, libcap2-bin")

# The capture rights: postinst creates the group and grants them to pacterra-capture; postrm removes the group.
include(GNUInstallDirs)
set(PACTERRA_PACKAGE_BINDIR "${CPACK_PACKAGING_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}")
set(PACTERRA_GRANT_SCRIPT "${CPACK_PACKAGING_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBEXECDIR}/pacterra/grant-capture-rights")
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/postinst.in ${PROJECT_BINARY_DIR}/debian/postinst @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/postrm ${PROJECT_BINARY_DIR}/debian/postrm COPYONLY)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${PROJECT_BINARY_DIR}/debian/postinst;${PROJECT_BINARY_DIR}/debian/postrm")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# Only what a plain `cmake --install` installs; components excluded from it (the launcher's medium) stay out.
set(CPACK_MONOLITHIC_INSTALL ON)

include(CPack)
