// The stored choices: whether speech balloons are shown, and whether the
// window fills the screen.
#pragma once

namespace plat {
class Registry;
}

inline constexpr const char* kSettingsKey = "Software\\Lanternix";
inline constexpr const char* kSettingsSubkey = "PelmoraGame";
inline constexpr const char* kSettingsValue = "IsFukidashi";
inline constexpr const char* kFullScreenValue = "IsFullScreen";

// Off when nothing (or no number) is stored; "0x" starts a hexadecimal value.
bool LoadShowBalloons(plat::Registry& registry);
void SaveShowBalloons(plat::Registry& registry, bool flag);
// Off when nothing (or no number) is stored, as the balloons.
bool LoadFullScreen(plat::Registry& registry);
void SaveFullScreen(plat::Registry& registry, bool flag);
