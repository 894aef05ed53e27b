// The thread's messages pumped on a fiber of their own (see MessagePump.cpp).
#pragma once

#include <functional>

namespace plat {

// Runs `job` where the messages are pumped, at the next pump: a modal loop
// of the system's that it starts holds up nothing of the game's.
void OnPump(std::function<void()> job);

}  // namespace plat
