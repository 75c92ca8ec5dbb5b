# `cmake --install` puts the program folder as the build lays it out under <prefix>/lib/vexa
# (bin/ with the program and its data files, Lib/ with the standard libraries beside it), links
# <prefix>/bin/vexa to the program, and registers it with the desktop: a desktop entry, the
# icon and the MIME types of its files, so that a file manager opens them with it.

set(VEXA_INSTALL_HOME lib/vexa)

install(TARGETS vexa RUNTIME DESTINATION ${VEXA_INSTALL_HOME}/bin)
install(FILES ${VEXA_BIN_DIR}/zkstdpk.dld ${VEXA_BIN_DIR}/i2c_desc.txt DESTINATION ${VEXA_INSTALL_HOME}/bin)
install(DIRECTORY ${CMAKE_BINARY_DIR}/Lib/ DESTINATION ${VEXA_INSTALL_HOME}/Lib FILES_MATCHING PATTERN "*.dlx")

foreach(size 16 32 48 256)
  install(FILES ${CMAKE_SOURCE_DIR}/resources/icons/vexa-${size}.png
          DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME vexa.png)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/resources/desktop/vexa-mime.xml DESTINATION share/mime/packages RENAME vexa.xml)

# The link and the desktop entry name the program by the prefix given at install time
# (`cmake --install --prefix`), not the one configured.
configure_file(${CMAKE_SOURCE_DIR}/cmake/VexaInstallDesktop.cmake.in ${CMAKE_BINARY_DIR}/VexaInstallDesktop.cmake @ONLY)
install(SCRIPT ${CMAKE_BINARY_DIR}/VexaInstallDesktop.cmake)
