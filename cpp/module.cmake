# Tests of the preprocessor that need a tool beside qrx: programs with
# includes preprocessed by qrx and compiled, run or diagnosed by gfortran,
# the opens of a guarded file watched with strace, and the screener's
# shortcuts checked on corpora made by the benchmark's python3 generator. Each skips itself
# (status 77) when its tool is absent. This file is read before the qrx
# target and CTest are set up; add_test records the tests all the same.
# The gfortran profile's GNU version and gfortran's kind macros: from the
# gfortran found here, else the stated default (GNU 12.2.0, the REAL(10),
# REAL(16) and INTEGER(16) kinds of x86-64).
set(QRX_GNUC_DEFAULT "12.2.0")
set(QRX_GFC_DEFAULT "__GFC_INT_1__;__GFC_INT_2__;__GFC_INT_8__;__GFC_INT_16__;__GFC_REAL_10__;__GFC_REAL_16__")
find_program(QRX_GFORTRAN gfortran)
set(qrx_gnuc "${QRX_GNUC_DEFAULT}")
set(qrx_gfc "${QRX_GFC_DEFAULT}")
if(QRX_GFORTRAN)
  execute_process(COMMAND ${QRX_GFORTRAN} -dumpfullversion OUTPUT_VARIABLE qrx_out
                  RESULT_VARIABLE qrx_rc OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(qrx_rc EQUAL 0 AND qrx_out MATCHES "^[0-9]+\\.[0-9]+(\\.[0-9]+)?$")
    set(qrx_gnuc "${qrx_out}")
  endif()
  file(WRITE ${CMAKE_BINARY_DIR}/qrx_empty.F90 "")
  execute_process(COMMAND ${QRX_GFORTRAN} -cpp -E -dM ${CMAKE_BINARY_DIR}/qrx_empty.F90
                  OUTPUT_VARIABLE qrx_out RESULT_VARIABLE qrx_rc ERROR_QUIET)
  if(qrx_rc EQUAL 0)
    string(REGEX MATCHALL "#define __GFC_[A-Z0-9_]+__ " qrx_found "${qrx_out}")
    set(qrx_gfc "")
    foreach(m ${qrx_found})
      string(REGEX REPLACE "#define (__GFC_[A-Z0-9_]+__) " "\\1" m "${m}")
      list(APPEND qrx_gfc ${m})
    endforeach()
  endif()
endif()
string(REPLACE ";" "," qrx_gfc "${qrx_gfc}")
message(STATUS "qrx --gfortran: GNU ${qrx_gnuc}; kinds ${qrx_gfc}")
set_property(SOURCE ${PROJECT_SOURCE_DIR}/cpp/profile.cpp APPEND PROPERTY COMPILE_DEFINITIONS
             QRX_GNUC_VERSION="${qrx_gnuc}" QRX_GFC_MACROS="${qrx_gfc}")

if((NOT DEFINED BUILD_TESTING OR BUILD_TESTING) AND NOT CMAKE_CROSSCOMPILING)
  foreach(qrx_case fixed-form free-form error-location high-bytes-free high-bytes-fixed
                   trigraph-comments-after-define header-comment-location profile-error-location)
    add_test(NAME gfortran.${qrx_case}
             COMMAND bash ${PROJECT_SOURCE_DIR}/tests/gfortran/run.sh $<TARGET_FILE:qrx>
                     ${PROJECT_SOURCE_DIR}/tests/gfortran/${qrx_case})
    set_tests_properties(gfortran.${qrx_case} PROPERTIES SKIP_RETURN_CODE 77 LABELS gfortran)
  endforeach()
  # Real clients built with qrx --gfortran, beside gfortran -cpp and cpp -traditional-cpp.
  foreach(qrx_client client-free-module client-fixed-stdin)
    add_test(NAME gfortran.${qrx_client}
             COMMAND bash ${PROJECT_SOURCE_DIR}/tests/gfortran/client.sh $<TARGET_FILE:qrx>
                     ${PROJECT_SOURCE_DIR}/tests/gfortran/${qrx_client})
    set_tests_properties(gfortran.${qrx_client} PROPERTIES SKIP_RETURN_CODE 77 LABELS gfortran)
  endforeach()
  add_test(NAME strace.incl-guard-opened-once
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/cases/incl-guard-opened-once/check.sh
                   $<TARGET_FILE:qrx>)
  set_tests_properties(strace.incl-guard-opened-once PROPERTIES SKIP_RETURN_CODE 77 LABELS e2e)
  add_test(NAME e2e.shortcuts-agree
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/e2e/shortcuts_agree.sh $<TARGET_FILE:qrx>
                   ${PROJECT_SOURCE_DIR}/bench/e2e/gen_corpus.py)
  set_tests_properties(e2e.shortcuts-agree PROPERTIES SKIP_RETURN_CODE 77 LABELS e2e TIMEOUT 300)
endif()
