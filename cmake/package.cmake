# The CMake package that find_package(qrx) finds after cmake --install: the
# executable exported as qrx::qrx, the function qrx_preprocess(), and a
# version file (any 1.x satisfies a request for 1.0; the tool runs on the
# build machine, so the consumer's architecture does not matter).
include(CMakePackageConfigHelpers)
set(QRX_PACKAGE_DIR lib/cmake/qrx)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/qrxConfig.cmake.in
                              ${CMAKE_BINARY_DIR}/qrxConfig.cmake
                              INSTALL_DESTINATION ${QRX_PACKAGE_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/qrxConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion ARCH_INDEPENDENT)
install(EXPORT qrxTargets NAMESPACE qrx:: DESTINATION ${QRX_PACKAGE_DIR})
install(FILES ${CMAKE_BINARY_DIR}/qrxConfig.cmake ${CMAKE_BINARY_DIR}/qrxConfigVersion.cmake
              ${CMAKE_CURRENT_LIST_DIR}/QrxPreprocess.cmake
        DESTINATION ${QRX_PACKAGE_DIR})
