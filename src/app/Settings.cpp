// The speech-balloon choice in the settings store.
#include "app/Settings.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Registry.h"

namespace {

std::string SubkeyPath() {
  return std::string(kSettingsKey) + "\\" + kSettingsSubkey;
}

// A whole text as a 32-bit integer: an optional sign, then decimal digits,
// or hexadecimal ones after "0x". Anything else is no number.
std::optional<int32_t> ParseInteger(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  if (text.empty() || text.front() == '-' || text.front() == '+') return std::nullopt;
  int64_t magnitude = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  const int64_t value = negative ? -magnitude : magnitude;
  // Hexadecimal texts may fill all 32 bits, as the old conversion allowed.
  const int64_t high = base == 16 ? INT64_C(0xFFFFFFFF) : INT32_MAX;
  if (value < INT32_MIN || value > high) return std::nullopt;
  return int32_t(uint32_t(value));
}

bool LoadFlag(plat::Registry& registry, const char* name) {
  registry.CreateKey(kSettingsKey);
  if (!registry.KeyExists(SubkeyPath())) return false;
  const std::optional<std::string> text = registry.ReadString(SubkeyPath(), name);
  if (!text) return false;
  const std::optional<int32_t> value = ParseInteger(*text);
  return value && *value != 0;
}

// A store that cannot be written keeps the previous choice, and says why on
// standard error: the window is closing, and no box could be answered.
void SaveFlag(plat::Registry& registry, const char* name, bool flag) {
  registry.WriteString(SubkeyPath(), name, flag ? "1" : "0");
}

}  // namespace

bool LoadShowBalloons(plat::Registry& registry) {
  return LoadFlag(registry, kSettingsValue);
}

void SaveShowBalloons(plat::Registry& registry, bool flag) {
  SaveFlag(registry, kSettingsValue, flag);
}

bool LoadFullScreen(plat::Registry& registry) {
  return LoadFlag(registry, kFullScreenValue);
}

void SaveFullScreen(plat::Registry& registry, bool flag) {
  SaveFlag(registry, kFullScreenValue, flag);
}
