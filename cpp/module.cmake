# Tests of the preprocessor that need a tool beside qrx: programs with
# includes preprocessed by qrx and compiled, run or diagnosed by gfortran,
# the opens of a guarded file watched with strace, and the screener's
# shortcuts checked on corpora made by the benchmark's python3 generator. Each skips itself
# (status 77) when its tool is absent. This file is read before the qrx
# target and CTest are set up; add_test records the tests all the same.
if((NOT DEFINED BUILD_TESTING OR BUILD_TESTING) AND NOT CMAKE_CROSSCOMPILING)
  foreach(qrx_case fixed-form free-form error-location high-bytes-free high-bytes-fixed
                   trigraph-comments-after-define header-comment-location)
    add_test(NAME gfortran.${qrx_case}
             COMMAND bash ${PROJECT_SOURCE_DIR}/tests/gfortran/run.sh $<TARGET_FILE:qrx>
                     ${PROJECT_SOURCE_DIR}/tests/gfortran/${qrx_case})
    set_tests_properties(gfortran.${qrx_case} PROPERTIES SKIP_RETURN_CODE 77 LABELS gfortran)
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
