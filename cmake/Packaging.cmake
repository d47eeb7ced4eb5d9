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
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")

# Only what a plain `cmake --install` installs; components excluded from it (the launcher's medium) stay out.
set(CPACK_MONOLITHIC_INSTALL ON)

include(CPack)
