# Installs the manual page qrx.1 into share/man/man1 (or wherever the
# installer's CMAKE_INSTALL_MANDIR points).
include(GNUInstallDirs)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/qrx.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
