// The main event loop; it never returns.
#pragma once

[[noreturn]] void EventLoop();
