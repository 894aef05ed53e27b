#include "platform/Registry.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string_view>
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

// The whole store file, or nothing when it is missing, not a regular file,
// unreadable or too big to be ours.
std::optional<std::string> ReadStore(const std::filesystem::path& file) {
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
            static_cast<std::uintmax_t>(st.st_size) <= kMaxStoreBytes;
  std::string text;
  size_t done = 0;
  // One byte more than the size shows the end at once; the buffer grows only
  // for a file that grew meanwhile.
  size_t want = ok ? static_cast<size_t>(st.st_size) + 1 : 0;
  while (ok) {
    text.resize(want);
    const ssize_t n = read(fd, text.data() + done, want - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    done += static_cast<size_t>(n);
    ok = done <= kMaxStoreBytes;
    if (done == want) want *= 2;
  }
  close(fd);
  if (!ok) return std::nullopt;
  text.resize(done);
  return text;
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
  const std::optional<std::string> text = ReadStore(file_);
  if (!text) return;
  std::string_view rest = *text;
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

bool Registry::SaveOrReload() {
  if (Save()) return true;
  // A failed save leaves the file as it was, so reading it again drops the
  // change that could not be kept.
  Load();
  return false;
}

bool Registry::AddKey(const std::string& key) {
  if (!ValidKey(key)) return false;
  // From the key up: a key already held has all its parents, so the walk
  // ends at the first one found.
  for (size_t end = key.size(); end != std::string::npos; end = key.rfind('\\', end - 1)) {
    if (!keys_.try_emplace(key.substr(0, end)).second) break;
  }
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
  AddKey(key);
  return SaveOrReload();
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
  return SaveOrReload();
}

}  // namespace plat
