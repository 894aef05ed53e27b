// The settings store: string values under "\"-separated key paths below
// the current user's root. On Windows the real registry under
// HKEY_CURRENT_USER; elsewhere a small text file under $XDG_CONFIG_HOME
// (default ~/.config) standing in for it.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace plat {

class Registry {
 public:
  // The store at `place`: DefaultPath() in the game; in tests a file of
  // the test's own, or on Windows a key of the test's own under the user's
  // root ("HKEY_CURRENT_USER\Software\...").
  explicit Registry(std::filesystem::path place);
  ~Registry();
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;
  // $XDG_CONFIG_HOME/pelmora/registry.txt; on Windows "HKEY_CURRENT_USER".
  static std::filesystem::path DefaultPath();

  // Key paths use "\" as in "Software\Lanternix\PelmoraGame", compared
  // case-insensitively as the registry does.
  bool KeyExists(const std::string& key) const;
  // Creates the key (and its parents) if missing. False when the store
  // cannot be written.
  bool CreateKey(const std::string& key);
  std::optional<std::string> ReadString(const std::string& key, const std::string& name) const;
  // Creates the key if missing; writes the file atomically. False on failure.
  bool WriteString(const std::string& key, const std::string& name, const std::string& value);

 private:
  std::unique_ptr<class SettingsStore> store_;
};

}  // namespace plat
