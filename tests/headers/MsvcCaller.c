/* A caller of the C API built for Microsoft's ABI (clang --target=x86_64-pc-windows-msvc)
 * and linked with an MSVC-style linker (lld-link) against velquin.lib: the import library
 * resolves the C API's names, declared __declspec(dllimport) by the header. Freestanding,
 * so that no Windows SDK or MSVC runtime is needed to build it. */
#include <velquin/velquin_c.h>

const char* velquin_probe(void) {
    velquin_client* client = velquin_client_new();
    velquin_client_free(client);
    return velquin_version();
}
