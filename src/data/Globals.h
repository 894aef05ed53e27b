// Program-wide values shared by the window and the game.
#pragma once

#include <string>

// Speech balloons are shown; the stored setting, switched from the window menu.
extern bool ShowBalloons;
// The program's own folder, always ending in "/": member files and the
// best-score file live there.
extern std::string ProgramFolder;
