// The qrx executable: hands the command line to the driver.
#include "cpp/cpp_driver.h"

int main(int argc, char** argv) {
    return cpp_main(argc, argv);
}
