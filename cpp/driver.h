// Program driver: the entry routine with the start-up and shut-down order
// and the exit status.
#pragma once

namespace qrx {

int cpp_main(int argc, char** argv);

}  // namespace qrx
