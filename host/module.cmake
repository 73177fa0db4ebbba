# The help text built into the program: host/qrx_hlp.txt becomes a C++
# source of the host library at build time, so that --help needs no file and
# -h has a text to show when no help file is found.
set(QRX_HELP_SOURCE ${CMAKE_BINARY_DIR}/generated/host_help_text.cpp)
add_custom_command(
  OUTPUT ${QRX_HELP_SOURCE}
  COMMAND ${CMAKE_COMMAND} -DINPUT=${CMAKE_CURRENT_LIST_DIR}/qrx_hlp.txt
          -DOUTPUT=${QRX_HELP_SOURCE} -DNAME=host_help -P
          ${CMAKE_CURRENT_LIST_DIR}/embed_text.cmake
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/qrx_hlp.txt ${CMAKE_CURRENT_LIST_DIR}/embed_text.cmake
  COMMENT "Building the help text into the program"
  VERBATIM)
target_sources(qrx_host PRIVATE ${QRX_HELP_SOURCE})
