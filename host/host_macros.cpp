// The host's operating-system, processor, data-model and byte-order macros
// as GNU compilers predefine them, chosen by the macros of the compiler
// that builds qrx (which targets the same host).
#include "host/host_macros.h"

namespace qrx {

namespace {

// The # operator takes its argument unexpanded, so this macro alone would turn __SIZEOF_INT__ into
// the text "__SIZEOF_INT__". Going through QRX_STRINGIFY expands the argument first: where an int
// has 4 bytes, the result is "4".
#define QRX_STRINGIFY2(x) #x
#define QRX_STRINGIFY(x) QRX_STRINGIFY2(x)

// Values are held as text, as they would stand in a #define. __BYTE_ORDER__ is given the name of
// another entry, not a number, so the __ORDER_ entries must stay in the table for it to resolve. A
// compiler that defines no __BYTE_ORDER__ gets the little-endian choice. New entries go before the
// null pair, which is the only end mark.
constexpr host_macro target_macros[] = {
#if defined(__linux__)
    {"__linux__", "1"},
    {"__linux", "1"},
    {"__gnu_linux__", "1"},
#endif
#if defined(__unix__)
    {"__unix__", "1"},
    {"__unix", "1"},
#endif
#if defined(__APPLE__)
    {"__APPLE__", "1"},
    {"__MACH__", "1"},
#endif
#if defined(__FreeBSD__)
    {"__FreeBSD__", QRX_STRINGIFY(__FreeBSD__)},
#endif
#if defined(_WIN32)
    {"_WIN32", "1"},
#endif
#if defined(_WIN64)
    {"_WIN64", "1"},
#endif
#if defined(__ELF__)
    {"__ELF__", "1"},
#endif
#if defined(__x86_64__)
    {"__x86_64__", "1"},
    {"__x86_64", "1"},
    {"__amd64__", "1"},
    {"__amd64", "1"},
#endif
#if defined(__i386__)
    {"__i386__", "1"},
    {"__i386", "1"},
#endif
#if defined(__aarch64__)
    {"__aarch64__", "1"},
#endif
#if defined(__powerpc64__)
    {"__powerpc64__", "1"},
#endif
#if defined(__LP64__)
    {"__LP64__", "1"},
    {"_LP64", "1"},
#endif
    {"__CHAR_BIT__", "8"},
    {"__SIZEOF_INT__", QRX_STRINGIFY(__SIZEOF_INT__)},
    {"__SIZEOF_LONG__", QRX_STRINGIFY(__SIZEOF_LONG__)},
    {"__SIZEOF_LONG_LONG__", QRX_STRINGIFY(__SIZEOF_LONG_LONG__)},
    {"__SIZEOF_POINTER__", QRX_STRINGIFY(__SIZEOF_POINTER__)},
    {"__SIZEOF_FLOAT__", QRX_STRINGIFY(__SIZEOF_FLOAT__)},
    {"__SIZEOF_DOUBLE__", QRX_STRINGIFY(__SIZEOF_DOUBLE__)},
    {"__ORDER_LITTLE_ENDIAN__", "1234"},
    {"__ORDER_BIG_ENDIAN__", "4321"},
    {"__ORDER_PDP_ENDIAN__", "3412"},
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    {"__BYTE_ORDER__", "__ORDER_BIG_ENDIAN__"},
#else
    {"__BYTE_ORDER__", "__ORDER_LITTLE_ENDIAN__"},
#endif
    {nullptr, nullptr},
};

#undef QRX_STRINGIFY
#undef QRX_STRINGIFY2

}  // namespace

// The table is constant and lives for the whole run, so the caller frees nothing.
const host_macro* host_target_macros() {
    return target_macros;
}

}  // namespace qrx
