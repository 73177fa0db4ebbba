// Helpers shared by the Windows host files: exclusive creation of a file
// under a unique name made from a template; nothing outside host/win32/
// includes this header.
#pragma once

#include <cstddef>

namespace qrx {

// Replaces the six X that end name_template (terminated within capacity) by
// letters and digits until a new file of that name can be created, and
// creates it for reading and writing, shared for reading, writing and
// deletion, not inherited. With delete_on_close the system removes it when
// its last handle closes. Returns the handle (a HANDLE) or null.
void* host_create_unique(char* name_template, size_t capacity, bool delete_on_close);

}  // namespace qrx
