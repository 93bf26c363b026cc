# The Debian package: cmake --build build --target package gives
# build/quarnel_<version>_<arch>.deb of everything the install rules install.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quarnel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Quarnel Project")
set(CPACK_PACKAGE_CONTACT "Quarnel Project <maintainers@quarnel.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "firmware flasher for Modbus RTU bootloader devices")
# The extended description, in lines Debian's tools show as they are.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Quarnel writes a firmware image from an Intel HEX file into an embedded\n"
  "device through its bootloader. The device is a Modbus RTU server behind an\n"
  "FTDI USB-to-serial adapter. Quarnel finds the adapter, identifies the device\n"
  "against a setup.ini profile, writes and verifies every page of flash and\n"
  "EEPROM and offers to start the new application.\n"
  ".\n"
  "The package holds the desktop program (quarnel), a command line over the\n"
  "same logic (quarnel-cli), a device simulator on a pseudo-terminal\n"
  "(quarnel-devsim), and a udev rule that gives the logged-in user access to\n"
  "FTDI adapters and sets their latency timer to 1 ms.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CPACK_PACKAGE_CONTACT})
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://quarnel.example.org")
# The libraries are found by dpkg-shlibdeps; Qt's platform plugins are
# loaded at run time, so no linked library names them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's SQL drivers are plugins too: SQLite for station --log FILE.sqlite,
# PostgreSQL for a shared database.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libqt6sql6-sqlite, libssl3, libzip4")
# The windows ask for Tahoma and Arial: fonts-wine and fonts-liberation2
# stand in for them with the same metrics. Our translations are built into
# the program; Qt's own (standard buttons, file dialog) come from
# qt6-translations-l10n.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation2, fonts-wine, libqt6sql6-psql, qt6-translations-l10n")

include(CPack)
