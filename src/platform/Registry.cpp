#include "platform/Registry.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <system_error>

#include "platform/Files.h"
#include "platform/UserFolders.h"

namespace plat {

namespace {

// A settings store is a few lines; anything far bigger is not ours.
constexpr std::uintmax_t kMaxStoreBytes = 1 << 20;

char Lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The registry's own limit: a key name, its whole path included, holds at
// most 255 characters.
constexpr size_t kMaxKeyPath = 255;

// Key paths are "\"-separated names: none empty, no control characters
// (they would break the line-based file).
bool ValidKey(const std::string& key) {
  if (key.empty() || key.size() > kMaxKeyPath) return false;
  if (key.front() == '\\' || key.back() == '\\') return false;
  if (key.find("\\\\") != std::string::npos) return false;
  return std::none_of(key.begin(), key.end(),
                      [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

std::string Quote(const std::string& s) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out = "\"";
  for (char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (u < 0x20 || u == 0x7f) {
      out += "\\x";
      out += kHex[u >> 4];
      out += kHex[u & 15];
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = Lower(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Reads a quoted string at line[pos]; advances pos past the closing quote.
bool Unquote(std::string_view line, size_t& pos, std::string& out) {
  if (pos >= line.size() || line[pos] != '"') return false;
  ++pos;
  out.clear();
  while (pos < line.size()) {
    const char c = line[pos++];
    if (c == '"') return true;
    if (c != '\\') {
      out += c;
      continue;
    }
    if (pos >= line.size()) return false;
    const char e = line[pos++];
    switch (e) {
      case '"':
      case '\\':
        out += e;
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case 'x': {
        if (pos + 2 > line.size()) return false;
        const int hi = HexDigit(line[pos]), lo = HexDigit(line[pos + 1]);
        if (hi < 0 || lo < 0) return false;
        out += static_cast<char>(hi * 16 + lo);
        pos += 2;
        break;
      }
      default:
        return false;
    }
  }
  return false;  // no closing quote
}

}  // namespace

bool Registry::NoCaseLess::operator()(const std::string& a, const std::string& b) const {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char x, char y) { return Lower(x) < Lower(y); });
}

Registry::Registry(std::filesystem::path file) : file_(std::move(file)) {
  // What a save killed halfway left, so nothing outlives this run.
  RemoveStaleTemporaries(file_);
  Load();
}

std::filesystem::path Registry::DefaultPath() {
  return XdgBaseFolder("XDG_CONFIG_HOME", ".config") / "pelmora" / "registry.txt";
}

void Registry::Load() {
  keys_.clear();
  // Anything but a regular file of a store's size reads as empty, and a
  // pipe in its place never keeps the game waiting.
  const std::optional<std::vector<uint8_t>> bytes = ReadRegularFile(file_, kMaxStoreBytes);
  if (!bytes) return;
  std::string_view rest(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  std::string current;
  bool ok = true;
  while (ok && !rest.empty()) {
    const size_t eol = rest.find('\n');
    std::string_view line = rest.substr(0, eol);
    rest.remove_prefix(eol == std::string_view::npos ? rest.size() : eol + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      ok = line.size() > 2 && line.back() == ']';
      if (ok) {
        current = line.substr(1, line.size() - 2);
        ok = AddKey(current);
      }
      continue;
    }
    std::string name, value;
    size_t pos = 0;
    ok = !current.empty() && Unquote(line, pos, name) && pos < line.size() && line[pos++] == '=' &&
         Unquote(line, pos, value) && pos == line.size();
    if (ok) keys_.find(current)->second[name] = value;
  }
  if (!ok) keys_.clear();
}

std::string Registry::Text(const std::string* only) const {
  std::string text = "; Pelmora settings\n";
  for (const auto& [key, values] : keys_) {
    if (only && !SameKey(key, *only)) continue;
    text += "[" + key + "]\n";
    for (const auto& [name, value] : values) text += Quote(name) + "=" + Quote(value) + "\n";
  }
  return text;
}

std::error_code Registry::Save(const std::string& written) const {
  std::string text = Text(nullptr);
  // A store grown past what is read back keeps what was just written
  // rather than lose everything at the next start.
  if (text.size() > kMaxStoreBytes) text = Text(&written);
  const std::filesystem::path dir = file_.parent_path();
  std::error_code ec;
  if (!dir.empty()) {
    std::filesystem::create_directories(dir, ec);
    if (ec) return ec;
  }
  // Settings are the player's own: a new store is not for others to read.
  return SaveFile(file_, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
                  OldTail::Drop, 0600);
}

bool Registry::SaveOrReload(const std::string& written) {
  const std::error_code why = Save(written);
  if (!why) return true;
  // The player's choice is lost at the end of the run: one line says where
  // and why, without repeating itself at every later save.
  if (why != told_) {
    std::fprintf(stderr, "pelmora: the settings cannot be kept in %s: %s\n", file_.c_str(),
                 why.message().c_str());
    told_ = why;
  }
  // A failed save leaves the file as it was, so reading it again drops the
  // change that could not be kept.
  Load();
  return false;
}

bool Registry::SameKey(const std::string& a, const std::string& b) {
  return !NoCaseLess()(a, b) && !NoCaseLess()(b, a);
}

bool Registry::AddKey(const std::string& key) {
  if (!ValidKey(key)) return false;
  // Parents are not kept: a key's existence implies theirs, so a store of
  // deep keys costs what its file does, not the square of its paths.
  keys_.try_emplace(key);
  return true;
}

bool Registry::KeyExists(const std::string& key) const {
  if (keys_.count(key) != 0) return true;
  // A parent of a key that is held: the first key from `key\` on in the
  // store's order is one of its children if it has any.
  const std::string prefix = key + "\\";
  const auto child = keys_.lower_bound(prefix);
  return child != keys_.end() && child->first.size() > prefix.size() &&
         SameKey(child->first.substr(0, prefix.size()), prefix);
}

bool Registry::CreateKey(const std::string& key) {
  if (!ValidKey(key)) return false;
  // Start from the file as it is now, so a second copy of the game running
  // meanwhile does not lose its values.
  Load();
  if (KeyExists(key)) return true;
  AddKey(key);
  return SaveOrReload(key);
}

std::optional<std::string> Registry::ReadString(const std::string& key,
                                                const std::string& name) const {
  const auto k = keys_.find(key);
  if (k == keys_.end()) return std::nullopt;
  const auto v = k->second.find(name);
  if (v == k->second.end()) return std::nullopt;
  return v->second;
}

bool Registry::WriteString(const std::string& key, const std::string& name,
                           const std::string& value) {
  if (!ValidKey(key)) return false;
  Load();
  AddKey(key);
  keys_.find(key)->second[name] = value;
  return SaveOrReload(key);
}

}  // namespace plat
