// The one stored choice: whether speech balloons are shown.
#pragma once

namespace plat {
class Registry;
}

inline constexpr const char* kSettingsKey = "Software\\Lanternix";
inline constexpr const char* kSettingsSubkey = "PelmoraGame";
inline constexpr const char* kSettingsValue = "IsFukidashi";

// Off when nothing (or no number) is stored; "0x" starts a hexadecimal value.
bool LoadShowBalloons(plat::Registry& registry);
void SaveShowBalloons(plat::Registry& registry, bool flag);
