#include "platform/Registry.h"

#include "platform/RegistryStore.h"

namespace plat {

Registry::Registry(std::filesystem::path place) : store_(OpenStore(std::move(place))) {}

Registry::~Registry() = default;

bool Registry::KeyExists(const std::string& key) const {
  return store_->KeyExists(key);
}

bool Registry::CreateKey(const std::string& key) {
  return store_->CreateKey(key);
}

std::optional<std::string> Registry::ReadString(const std::string& key,
                                                const std::string& name) const {
  return store_->ReadString(key, name);
}

bool Registry::WriteString(const std::string& key, const std::string& name,
                           const std::string& value) {
  return store_->WriteString(key, name, value);
}

}  // namespace plat
