// The settings in the real registry, under the current user's root.
#include "platform/Registry.h"
#include "platform/RegistryStore.h"

#include <windows.h>

#include "platform/windows/WideText.h"

namespace plat {

namespace {

// UnderRoot strips this name from the front of a place, and DefaultPath gives it back alone.
constexpr std::wstring_view kUserRoot = L"HKEY_CURRENT_USER";

// Closes a key when its scope ends.
class Key {
 public:
  Key() = default;
  ~Key() {
    if (h_ != nullptr) RegCloseKey(h_);
  }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  // The system writes the opened key here. Use each Key for one open only: a second would
  // overwrite the first handle without closing it.
  HKEY* Out() { return &h_; }
  HKEY Get() const { return h_; }

 private:
  HKEY h_ = nullptr;
};

}  // namespace

// A key path under HKEY_CURRENT_USER that every key of the store lies
// under: empty for the root itself.
class UserKeys final : public SettingsStore {
 public:
  explicit UserKeys(std::wstring under) : under_(std::move(under)) {}

  bool KeyExists(const std::string& key) const override {
    Key k;
    return RegOpenKeyExW(HKEY_CURRENT_USER, Path(key).c_str(), 0, KEY_READ, k.Out()) ==
           ERROR_SUCCESS;
  }

  bool CreateKey(const std::string& key) override {
    Key k;
    // An empty key is refused before the system is asked, so nothing is created at the store's own
    // root; WriteString holds to the same rule.
    return !key.empty() && RegCreateKeyExW(HKEY_CURRENT_USER, Path(key).c_str(), 0, nullptr, 0,
                                           KEY_WRITE, nullptr, k.Out(), nullptr) == ERROR_SUCCESS;
  }

  // A value of another type than a string cannot be read as the setting.
  std::optional<std::string> ReadString(const std::string& key,
                                        const std::string& name) const override {
    const std::wstring path = Path(key), value = Widen(name);
    DWORD bytes = 0;
    // The first call asks only for the size in bytes. A missing key, a missing value and another
    // type all end here as nullopt.
    if (RegGetValueW(HKEY_CURRENT_USER, path.c_str(), value.c_str(), RRF_RT_REG_SZ, nullptr,
                     nullptr, &bytes) != ERROR_SUCCESS) {
      return std::nullopt;
    }
    // One character more than reported: "ab" with its terminator is 6 bytes, so 4 characters are
    // set aside. A value that outgrows this before the second call fails there.
    std::wstring text(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = DWORD(text.size() * sizeof(wchar_t));
    if (RegGetValueW(HKEY_CURRENT_USER, path.c_str(), value.c_str(), RRF_RT_REG_SZ, nullptr,
                     text.data(), &bytes) != ERROR_SUCCESS) {
      return std::nullopt;
    }
    // Drops the terminator and the spare room, so the text ends at its first null.
    text.resize(wcsnlen(text.c_str(), text.size()));
    return Narrow(text);
  }

  bool WriteString(const std::string& key, const std::string& name,
                   const std::string& value) override {
    Key k;
    if (key.empty() || RegCreateKeyExW(HKEY_CURRENT_USER, Path(key).c_str(), 0, nullptr, 0,
                                       KEY_SET_VALUE, nullptr, k.Out(), nullptr) != ERROR_SUCCESS) {
      return false;
    }
    const std::wstring text = Widen(value);
    // The size counts bytes and includes the terminator: "ab" is stored as 6.
    return RegSetValueExW(k.Get(), Widen(name).c_str(), 0, REG_SZ,
                          reinterpret_cast<const BYTE*>(text.c_str()),
                          DWORD((text.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
  }

 private:
  std::wstring Path(const std::string& key) const {
    return under_.empty() ? Widen(key) : under_ + L"\\" + Widen(key);
  }
  std::wstring under_;
};

namespace {

// "HKEY_CURRENT_USER" or "HKEY_CURRENT_USER\PATH": PATH.
std::wstring UnderRoot(const std::filesystem::path& place) {
  std::wstring text = place.native();
  // The length is checked first, so the comparison stays inside the text. Case is ignored:
  // "hkey_current_user\A\B" loses 17 characters, then the leading backslash, leaving "A\B".
  if (text.size() >= kUserRoot.size() &&
      CompareStringOrdinal(text.c_str(), int(kUserRoot.size()), kUserRoot.data(),
                           int(kUserRoot.size()), TRUE) == CSTR_EQUAL) {
    text.erase(0, kUserRoot.size());
  }
  while (!text.empty() && text.front() == L'\\') text.erase(0, 1);
  return text;
}

}  // namespace

// Opens no key itself: a place that does not exist shows only in what the store's methods return.
std::unique_ptr<SettingsStore> OpenStore(std::filesystem::path place) {
  return std::make_unique<UserKeys>(UnderRoot(place));
}

std::filesystem::path Registry::DefaultPath() {
  return std::filesystem::path(std::wstring(kUserRoot));
}

}  // namespace plat
