// Stand-in for the main loop until the shot engine exists: waits for ever.
#include "platform/machine/machine.h"
#include "player/startup/event_loop.h"

[[noreturn]] void EventLoop() {
    for (;;) vpc::pc().idle();
}
