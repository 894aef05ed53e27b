/*
 * Defines the shared values: balloons start hidden, the folder path empty.
 */
#include "data/Globals.h"

bool ShowBalloons = false;
std::string ProgramFolder;
