/*
 * Builds and recognises names for temporary files: a prefix made from the target's file name, then
 * a random suffix. Recognising and generating share one alphabet and one length, so a change to
 * either constant also changes which leftovers are recognised.
 */
#include "platform/TemporaryNames.h"

#include <algorithm>
#include <random>
#include <string_view>

namespace plat {

namespace {

constexpr char kTempAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr size_t kTempSuffixLength = 6;

}  // namespace

std::string TemporaryPrefix(const std::filesystem::path& file) {
  // Built in steps: GCC 12 at -O3 sees a false overlap in "." + s + ".".
  std::string prefix = ".";
  prefix += file.filename().string();
  prefix += '.';
  return prefix;
}

bool IsTemporaryName(const std::string& name, const std::string& prefix) {
  if (name.size() != prefix.size() + kTempSuffixLength || name.compare(0, prefix.size(), prefix)) {
    return false;
  }
  const std::string_view alphabet(kTempAlphabet);
  return std::all_of(name.begin() + std::ptrdiff_t(prefix.size()), name.end(),
                     [&](char c) { return alphabet.find(c) != std::string_view::npos; });
}

std::string RandomSuffix() {
  static std::mt19937 random{std::random_device{}()};
  // sizeof counts the terminating zero and the range includes both ends, so the largest index is
  // 63 - 2 = 61, the '9'.
  std::uniform_int_distribution<size_t> pick(0, sizeof kTempAlphabet - 2);
  std::string s;
  for (size_t i = 0; i < kTempSuffixLength; ++i) s += kTempAlphabet[pick(random)];
  return s;
}

}  // namespace plat
