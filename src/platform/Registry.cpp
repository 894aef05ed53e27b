#include "platform/Registry.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <system_error>

namespace plat {

namespace {

// A settings store is a few lines; anything far bigger is not ours.
constexpr std::uintmax_t kMaxStoreBytes = 1 << 20;

char Lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The registry's own limit: a key name, its whole path included, holds at
// most 255 characters. Every parent of a key is kept too, so without it a
// long nested path would cost time and memory by the square of its length.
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
bool Unquote(const std::string& line, size_t& pos, std::string& out) {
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

bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool Registry::NoCaseLess::operator()(const std::string& a, const std::string& b) const {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char x, char y) { return Lower(x) < Lower(y); });
}

Registry::Registry(std::filesystem::path file) : file_(std::move(file)) {
  Load();
}

std::filesystem::path Registry::DefaultPath() {
  std::filesystem::path base;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is invalid and ignored.
  if (xdg != nullptr && xdg[0] == '/') {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0') {
      const passwd* pw = getpwuid(getuid());
      home = pw != nullptr ? pw->pw_dir : nullptr;
    }
    if (home != nullptr && home[0] != '\0') {
      base = std::filesystem::path(home) / ".config";
    } else {
      std::error_code ec;
      base = std::filesystem::temp_directory_path(ec);
    }
  }
  return base / "pelmora" / "registry.txt";
}

void Registry::Load() {
  keys_.clear();
  std::error_code ec;
  const auto size = std::filesystem::file_size(file_, ec);
  if (ec || size > kMaxStoreBytes) return;
  std::ifstream in(file_, std::ios::binary);
  if (!in) return;
  std::string line;
  std::string current;
  bool ok = true;
  while (ok && std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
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
  if (!ok || in.bad()) keys_.clear();
}

bool Registry::Save() const {
  std::string text = "; Pelmora settings\n";
  for (const auto& [key, values] : keys_) {
    text += "[" + key + "]\n";
    for (const auto& [name, value] : values) text += Quote(name) + "=" + Quote(value) + "\n";
  }
  const std::filesystem::path dir = file_.parent_path();
  std::error_code ec;
  if (!dir.empty()) {
    std::filesystem::create_directories(dir, ec);
    if (ec) return false;
  }
  // Write beside the store and rename over it, so a crash or a full disk
  // leaves either the old store or the new one, never half of one.
  std::string tmpName = ".";
  tmpName += file_.filename().string();
  tmpName += ".XXXXXX";
  std::string tmp = (dir / tmpName).string();
  const int fd = mkstemp(tmp.data());
  if (fd < 0) return false;
  bool ok = WriteAll(fd, text) && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  ok = ok && rename(tmp.c_str(), file_.c_str()) == 0;
  if (!ok) {
    unlink(tmp.c_str());
    return false;
  }
  // Make the rename itself durable.
  const int dfd = open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (dfd >= 0) {
    fsync(dfd);
    close(dfd);
  }
  return true;
}

bool Registry::AddKey(const std::string& key) {
  if (!ValidKey(key)) return false;
  for (size_t end = key.find('\\'); end != std::string::npos; end = key.find('\\', end + 1)) {
    keys_.try_emplace(key.substr(0, end));
  }
  keys_.try_emplace(key);
  return true;
}

bool Registry::KeyExists(const std::string& key) const {
  return keys_.count(key) != 0;
}

bool Registry::CreateKey(const std::string& key) {
  if (!ValidKey(key)) return false;
  // Start from the file as it is now, so a second copy of the game running
  // meanwhile does not lose its values.
  Load();
  if (KeyExists(key)) return true;
  const auto before = keys_;
  AddKey(key);
  if (Save()) return true;
  keys_ = before;
  return false;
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
  const auto before = keys_;
  AddKey(key);
  keys_.find(key)->second[name] = value;
  if (Save()) return true;
  keys_ = before;
  return false;
}

}  // namespace plat
