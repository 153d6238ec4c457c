# The Debian package (CPack DEB), made by scripts/package.sh from a build
# configured with the prefix /usr. Library dependencies come from
# dpkg-shlibdeps; what is loaded at run time is named by hand.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vantor-mouse)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Vantor mouse suite developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "configuration suite for the Vantor wired gaming mouse")
set(CPACK_PACKAGE_DESCRIPTION
    "Sets what each button of the Vantor wired gaming mouse does, its DPI levels,\n"
    "polling rate, lighting and pointer settings, keeps five profiles, records and\n"
    "edits macros, and writes everything into the mouse's on-board memory.\n"
    "Includes the configuration window (qxcfg), a tray monitor started at login\n"
    "(qxmon), a command line (qxctl), a simulated mouse (qxmouse-sim), a udev rule\n"
    "giving the logged-in user access to the mouse, and the user manual in\n"
    "English, Simplified and Traditional Chinese.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(QX_PACKAGE_EMAIL "maintainers@vantor-mouse.invalid" CACHE STRING
    "Address of the Debian package's maintainer")
set(CPACK_PACKAGE_CONTACT "Vantor mouse suite developers <${QX_PACKAGE_EMAIL}>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so invisible to dpkg-shlibdeps: Qt's platform plugins
# (xcb, wayland, offscreen) and its SVG image plugin.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, pulseaudio-utils | pipewire-pulse")
if(QX_HOMEPAGE_URL)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${QX_HOMEPAGE_URL}")
endif()
set(CPACK_STRIP_FILES ON)
# Staged through DESTDIR at the configured prefix, so that install rules that
# decide their folder from the prefix (the autostart entry) see /usr.
set(CPACK_SET_DESTDIR ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Files under /etc are the administrator's: the autostart entry is a conffile.
file(WRITE ${PROJECT_BINARY_DIR}/debian/conffiles
     "${CMAKE_INSTALL_FULL_SYSCONFDIR}/xdg/autostart/qxmon.desktop\n")
# udev learns of the new rule and applies it to a mouse already attached.
configure_file(${PROJECT_SOURCE_DIR}/data/debian/postinst ${PROJECT_BINARY_DIR}/debian/postinst COPYONLY)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${PROJECT_BINARY_DIR}/debian/conffiles ${PROJECT_BINARY_DIR}/debian/postinst)

# What Debian asks of every package: the copyright and the changelog.
set(QX_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/vantor-mouse)
install(FILES ${PROJECT_SOURCE_DIR}/data/debian/copyright DESTINATION ${QX_DOCDIR})
configure_file(${PROJECT_SOURCE_DIR}/data/debian/changelog.in ${PROJECT_BINARY_DIR}/debian/changelog
               @ONLY)
add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/debian/changelog.Debian.gz
  COMMAND sh -c "gzip -9n <\"$0\" >\"$1\"" ${PROJECT_BINARY_DIR}/debian/changelog
          ${PROJECT_BINARY_DIR}/debian/changelog.Debian.gz
  DEPENDS ${PROJECT_BINARY_DIR}/debian/changelog
  VERBATIM)
add_custom_target(qx_debian_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/debian/changelog.Debian.gz)
install(FILES ${PROJECT_BINARY_DIR}/debian/changelog.Debian.gz DESTINATION ${QX_DOCDIR})

include(CPack)
