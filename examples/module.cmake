# Tests that run qrx together with real tools: the sample project through
# gfortran, GNU cpp as a second opinion, the Make and CMake examples, the
# installation, and the options the documents name. They are registered at
# the end of the top-level directory, once BUILD_TESTING is known.
function(qrx_register_tool_tests)
  if(NOT BUILD_TESTING OR CMAKE_CROSSCOMPILING)
    return()
  endif()
  set(dir ${PROJECT_SOURCE_DIR}/tests/project)
  set(qrx $<TARGET_FILE:qrx>)
  set(names)
  foreach(config default all-switches undef-after-define)
    add_test(NAME project.run.${config}
             COMMAND bash ${dir}/project_run.sh ${qrx} ${PROJECT_SOURCE_DIR} ${config})
    list(APPEND names project.run.${config})
  endforeach()
  add_test(NAME project.error-in-included-file
           COMMAND bash ${dir}/project_error.sh ${qrx} ${PROJECT_SOURCE_DIR})
  add_test(NAME project.peer-cpp COMMAND bash ${dir}/peer_cpp.sh ${qrx} ${PROJECT_SOURCE_DIR})
  add_test(NAME project.make-example
           COMMAND bash ${dir}/make_example.sh ${qrx} ${PROJECT_SOURCE_DIR})
  add_test(NAME project.cmake-example
           COMMAND bash ${dir}/cmake_example.sh ${CMAKE_COMMAND} ${CMAKE_BINARY_DIR}
                   ${PROJECT_SOURCE_DIR})
  add_test(NAME project.ninja-depfile COMMAND bash ${dir}/ninja_depfile.sh ${qrx})
  add_test(NAME project.install
           COMMAND bash ${dir}/install.sh ${CMAKE_COMMAND} ${CMAKE_BINARY_DIR} ${PROJECT_SOURCE_DIR})
  add_test(NAME project.man-page
           COMMAND bash ${dir}/install.sh ${CMAKE_COMMAND} ${CMAKE_BINARY_DIR} ${PROJECT_SOURCE_DIR} man)
  add_test(NAME project.documented-options
           COMMAND bash ${dir}/documented_options.sh ${qrx} ${PROJECT_SOURCE_DIR})
  list(APPEND names project.error-in-included-file project.peer-cpp project.make-example
       project.cmake-example project.ninja-depfile project.install project.man-page project.documented-options)
  set_tests_properties(${names} PROPERTIES LABELS project SKIP_RETURN_CODE 77 TIMEOUT 300)
endfunction()
cmake_language(DEFER CALL qrx_register_tool_tests)
