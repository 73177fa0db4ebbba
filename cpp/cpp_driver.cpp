// Program driver: start-up and shut-down order of the toolkit and the
// preprocessor, the main screening loop and the exit status.
#include "cpp/cpp_driver.h"

#include "toolkit/runtime/fe.h"

int cpp_main(int /*argc*/, char** /*argv*/) {
    fe_initialize();
    fe_terminate();
    return 0;
}
