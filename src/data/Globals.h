// Program-wide values shared by the window and the game.
#pragma once

#include <string>

// Speech balloons are shown; the stored setting, switched from the window menu.
extern bool ShowBalloons;
// The program's own folder, always ending in "/": member files live there,
// and the best-score file unless the window was given a folder for it.
extern std::string ProgramFolder;
