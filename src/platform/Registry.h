// The settings store standing in for the registry: string values under a key
// path, kept in a small text file under $XDG_CONFIG_HOME (default ~/.config).
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <system_error>

namespace plat {

class Registry {
 public:
  // The store file; DefaultPath() in the game, a temporary file in tests.
  explicit Registry(std::filesystem::path file);
  static std::filesystem::path DefaultPath();  // $XDG_CONFIG_HOME/pelmora/registry.txt

  // Key paths use "\" as in "Software\Lanternix\PelmoraGame", compared
  // case-insensitively as the registry does.
  bool KeyExists(const std::string& key) const;
  // Creates the key (and its parents) if missing. False when the store
  // cannot be written.
  bool CreateKey(const std::string& key);
  std::optional<std::string> ReadString(const std::string& key, const std::string& name) const;
  // Creates the key if missing; writes the file atomically. False on failure.
  bool WriteString(const std::string& key, const std::string& name, const std::string& value);

  // Orders strings ignoring ASCII case, as the registry compares key paths
  // and value names.
  struct NoCaseLess {
    bool operator()(const std::string& a, const std::string& b) const;
  };

 private:
  using Values = std::map<std::string, std::string, NoCaseLess>;
  // Reads the file; a missing, unreadable or malformed store reads as empty.
  void Load();
  // The file's text: every key, or the `only` one.
  std::string Text(const std::string* only) const;
  // Saves the store; `written` is the key just written, kept should the
  // store have grown too large for the rest. Returns why it could not.
  std::error_code Save(const std::string& written) const;
  // Saves; on failure forgets the unsaved change and says so on standard
  // error, naming the file and the reason (once for each reason). False when
  // not saved.
  bool SaveOrReload(const std::string& written);
  // Adds the key (its parents exist through it); false when the key path
  // is not valid.
  bool AddKey(const std::string& key);
  static bool SameKey(const std::string& a, const std::string& b);
  std::filesystem::path file_;
  // key (as first written) -> value name -> value; a key's parents are not
  // held, they exist through it
  std::map<std::string, Values, NoCaseLess> keys_;
  std::error_code told_;  // the last reason a save failed, once said
};

}  // namespace plat
