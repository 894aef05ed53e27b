// The settings store behind a Registry.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/Registry.h"

namespace plat {

// What a Registry holds: one kind per target.
class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  virtual bool KeyExists(const std::string& key) const = 0;
  virtual bool CreateKey(const std::string& key) = 0;
  virtual std::optional<std::string> ReadString(const std::string& key,
                                                const std::string& name) const = 0;
  virtual bool WriteString(const std::string& key, const std::string& name,
                           const std::string& value) = 0;
};

// This target's store at `place` (Registry's constructor).
std::unique_ptr<SettingsStore> OpenStore(std::filesystem::path place);

}  // namespace plat
