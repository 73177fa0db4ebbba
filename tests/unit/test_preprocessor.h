// The preprocessor the unit tests run: one object, made the one being run
// before any test starts, and reached by the tests as pp.
#pragma once

#include "cpp/preprocessor.h"

namespace qrx {

inline preprocessor& make_test_preprocessor() {
    static preprocessor object;
    cpp_make_current(object);
    return object;
}

inline preprocessor& pp = make_test_preprocessor();

}  // namespace qrx
