// The qrx executable: hands the command line to the driver.
#include "cpp/driver.h"

int main(int argc, char** argv) {
    return qrx::cpp_main(argc, argv);
}
