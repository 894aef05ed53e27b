// Neither X nor the page gives a window a menu of its own: the layer draws
// the game's window menu, and it runs inside the game's loop.
#include "platform/ui/WindowSystem.h"

#include <SDL.h>

namespace plat {

bool SetSystemMenu(SDL_Window*, const std::vector<MenuItem>&) {
  return false;
}

bool OpenSystemMenu(SDL_Window*, int, int) {
  return false;
}

// No loop of the system's own takes the thread here.
void PumpEvents() {
  SDL_PumpEvents();
}

void EndSystemLoops() {}

int SystemMenuCommand(const SDL_SysWMmsg&, SDL_Window*) {
  return 0;
}

}  // namespace plat
