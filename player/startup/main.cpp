#include "player/startup/main.h"

#include "platform/machine/machine.h"

int QvxMain(int, char **) {
    vpc::conWrite("\nQVX Playback Engine 4.32 17-Oct-94\n\n");
    return 0;
}
