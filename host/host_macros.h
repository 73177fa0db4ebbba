// The operating-system and processor macros that GNU compilers predefine
// for the host qrx is built for, taken from the building compiler's own
// predefined macros.
#pragma once

namespace qrx {

struct host_macro {
    const char* name;
    const char* value;
};

// The host's macros, ending with an entry whose name is null.
const host_macro* host_target_macros();

}  // namespace qrx
