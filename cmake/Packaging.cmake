# Install rules and the Debian package (cpack -G DEB).
#
# Installed layout (prefix /usr):
#   lib/tarq-utility/            the program folder: the three programs, files/, icons/,
#                                PrtDll/ (language library and its texts), FWUpdate/ (update tool)
#   bin/tarq-utility, bin/tarq-cli, bin/tarq-printer-emulator
#                                symbolic links into the program folder; the programs find their
#                                folder through /proc/self/exe, which names the real file
#   lib/udev/rules.d/70-tarq-printers.rules
#   share/applications/tarq-utility.desktop, share/icons/hicolor/32x32/apps/tarq-utility.png
#   share/man/man1/tarq-utility.1.gz, tarq-cli.1.gz, tarq-printer-emulator.1.gz
#   share/doc/tarq-utility/copyright, changelog.gz
# The program folder is read-only there; the programs write into the user data folder instead
# (core/PlatformPaths).

set(TARQ_INSTALL_PROGRAM_DIR lib/tarq-utility)

install(TARGETS tarq-utility tarq-cli tarq-printer-emulator
  RUNTIME DESTINATION ${TARQ_INSTALL_PROGRAM_DIR})
install(TARGETS dfu-update-tool RUNTIME DESTINATION ${TARQ_INSTALL_PROGRAM_DIR}/FWUpdate)
install(TARGETS PrtLangDll LIBRARY DESTINATION ${TARQ_INSTALL_PROGRAM_DIR}/PrtDll)
install(FILES ${PROJECT_SOURCE_DIR}/plugins/language/PrtLangTexts.ini
  DESTINATION ${TARQ_INSTALL_PROGRAM_DIR}/PrtDll)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/files/ DESTINATION ${TARQ_INSTALL_PROGRAM_DIR}/files
  PATTERN .gitkeep EXCLUDE)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/icons/ DESTINATION ${TARQ_INSTALL_PROGRAM_DIR}/icons)

# Links in bin/, made in the build tree and installed as links (install(FILES) keeps them).
set(_tarq_links ${CMAKE_BINARY_DIR}/package/bin)
file(MAKE_DIRECTORY ${_tarq_links})
foreach(_program tarq-utility tarq-cli tarq-printer-emulator)
  file(CREATE_LINK ../lib/tarq-utility/${_program} ${_tarq_links}/${_program} SYMBOLIC)
  install(FILES ${_tarq_links}/${_program} DESTINATION bin)
endforeach()

install(FILES ${PROJECT_SOURCE_DIR}/packaging/udev/70-tarq-printers.rules
  DESTINATION lib/udev/rules.d)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/desktop/tarq-utility.desktop
  DESTINATION share/applications)
install(FILES ${PROJECT_SOURCE_DIR}/icons/icon.png
  DESTINATION share/icons/hicolor/32x32/apps RENAME tarq-utility.png)

# Man pages and the changelog are installed gzipped (-n: no time stamp, so rebuilds are equal).
find_program(TARQ_GZIP gzip REQUIRED)
set(_tarq_gzipped)
foreach(_source docs/man/tarq-utility.1 docs/man/tarq-cli.1 docs/man/tarq-printer-emulator.1
                packaging/debian/changelog)
  get_filename_component(_name ${_source} NAME)
  set(_out ${CMAKE_BINARY_DIR}/package/${_name}.gz)
  add_custom_command(OUTPUT ${_out}
    COMMAND ${TARQ_GZIP} -9 -n -c ${PROJECT_SOURCE_DIR}/${_source} > ${_out}
    DEPENDS ${PROJECT_SOURCE_DIR}/${_source}
    COMMENT "Compressing ${_name}")
  list(APPEND _tarq_gzipped ${_out})
endforeach()
add_custom_target(tarq_package_docs ALL DEPENDS ${_tarq_gzipped})
install(FILES ${CMAKE_BINARY_DIR}/package/tarq-utility.1.gz
              ${CMAKE_BINARY_DIR}/package/tarq-cli.1.gz
              ${CMAKE_BINARY_DIR}/package/tarq-printer-emulator.1.gz
  DESTINATION share/man/man1)
install(FILES ${CMAKE_BINARY_DIR}/package/changelog.gz DESTINATION share/doc/tarq-utility)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/copyright DESTINATION share/doc/tarq-utility)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarq-utility)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Tarq")
set(CPACK_PACKAGE_CONTACT "Tarq utility developers <utility@tarq.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "configuration and service utility for Tarq label printers")
set(CPACK_PACKAGE_DESCRIPTION
  "A desktop program (tarq-utility) and a command line tool (tarq-cli) to set\n\
up, test and update Tarq thermal label printers over USB, serial, parallel\n\
and network ports, with a printer emulator (tarq-printer-emulator) and udev\n\
rules that give the logged-in user access to USB printers.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The Qt platform plugins (xcb, offscreen) are loaded at run time, so dpkg-shlibdeps cannot see
# them; the firmware update runs dfu-util.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6gui6")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "dfu-util")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/debian/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
