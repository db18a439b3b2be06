// Weak stand-ins for names other modules define; the real definitions win.
#include <cstdlib>

#include "platform/machine/exit.h"
#include "player/graphics/pending_decls.h"

__attribute__((weak)) std::uint8_t *XLDiskBuf = nullptr;
__attribute__((weak)) void CloseDown(const char *) {
    vpc::exitProgram(0);
}
