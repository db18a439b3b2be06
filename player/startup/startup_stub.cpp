// Stand-ins for the stream engine until name localisation and the shut-down
// exist: names pass unchanged, CloseDown prints its message and exits.
#include <cstring>

#include "platform/machine/console.h"
#include "platform/machine/exit.h"
#include "player/startup/main.h"
#include "player/startup/services.h"

char *LocaliseFN(const char *name) {
    static char newFN[128];
    std::strncpy(newFN, name, sizeof newFN - 1);
    return newFN;
}

void CloseDown(const char *msg) {
    vpc::conPrintf("%s\n", msg);
    vpc::exitProgram(0);
}
