// Stand-in for the main loop until the shot engine exists: waits for ever.
#include "player/startup/event_loop.h"

#include "platform/machine/machine.h"

[[noreturn]] void EventLoop() {
    for (;;) vpc::pc().idle();
}
