# Installs the manual page qrx.1 into share/man/man1 (or wherever the
# installer's CMAKE_INSTALL_MANDIR points).
include(GNUInstallDirs)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/qrx.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The structure drawing doc/structure.md is current, the layers point one way
# and no files include each other in a cycle.
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_FOUND)
  add_test(NAME structure.layers
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/structure.py --check)
  set_tests_properties(structure.layers PROPERTIES LABELS unit)
endif()
