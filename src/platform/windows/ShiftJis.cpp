// Shift-JIS through the system's own code page 932, a character at a time,
// so that each one that does not convert becomes a single "?".
#include <windows.h>

#include <optional>
#include <string>

#include "platform/Text.h"

namespace plat {

namespace {

constexpr UINT kCodePage = 932;

void AppendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out.push_back(char(c));
  } else if (c < 0x800) {
    out.push_back(char(0xC0 | (c >> 6)));
    out.push_back(char(0x80 | (c & 0x3F)));
  } else {
    out.push_back(char(0xE0 | (c >> 12)));
    out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(char(0x80 | (c & 0x3F)));
  }
}

// Bytes that start no character in CP932 (the system maps some of them to
// private-use characters of its own).
bool IsUnusedSingle(unsigned char b) {
  return b == 0x80 || b == 0xA0 || b >= 0xFD;
}

// One UTF-8 character at `at`: its code point and length; length 0 when
// the bytes there are no valid character (then `skip` bytes belong to it).
struct Decoded {
  uint32_t Code = 0;
  size_t Length = 0;
  size_t Skip = 1;
};

Decoded DecodeUtf8(std::string_view in, size_t at) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(in[i]); };
  const unsigned char lead = byte(at);
  Decoded d;
  if (lead < 0x80) return {lead, 1, 1};
  size_t length = 0;
  uint32_t code = 0, min = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code = lead & 0x1F, min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code = lead & 0x0F, min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code = lead & 0x07, min = 0x10000;
  } else {
    return d;
  }
  size_t i = 1;
  for (; i < length && at + i < in.size() && (byte(at + i) & 0xC0) == 0x80; ++i) {
    code = (code << 6) | (byte(at + i) & 0x3F);
  }
  d.Skip = i;
  if (i < length || code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
    return d;
  }
  return {code, length, length};
}

}  // namespace

std::optional<std::string> TrySjisToUtf8(std::string_view sjis) {
  std::string out;
  for (size_t at = 0; at < sjis.size();) {
    const auto lead = static_cast<unsigned char>(sjis[at]);
    if (lead < 0x80) {
      out.push_back(char(lead));
      ++at;
      continue;
    }
    const bool pair = IsDBCSLeadByteEx(kCodePage, lead) != 0;
    const size_t length = pair ? 2 : 1;
    wchar_t wide[2] = {};
    const int n = IsUnusedSingle(lead) || at + length > sjis.size()
                      ? 0
                      : MultiByteToWideChar(kCodePage, MB_ERR_INVALID_CHARS, sjis.data() + at,
                                            int(length), wide, 2);
    if (n == 1) {
      AppendUtf8(out, wide[0]);
      at += length;
    } else {
      out.push_back('?');
      ++at;
    }
  }
  return out;
}

std::optional<std::string> TryUtf8ToSjis(std::string_view utf8) {
  std::string out;
  for (size_t at = 0; at < utf8.size();) {
    const Decoded d = DecodeUtf8(utf8, at);
    if (d.Length == 0 || d.Code > 0xFFFF) {
      out.push_back('?');
      at += d.Skip;
      continue;
    }
    at += d.Length;
    if (d.Code < 0x80) {
      out.push_back(char(d.Code));
      continue;
    }
    const wchar_t wide = wchar_t(d.Code);
    char bytes[2] = {};
    BOOL usedDefault = FALSE;
    const int n = WideCharToMultiByte(kCodePage, WC_NO_BEST_FIT_CHARS, &wide, 1, bytes, 2, nullptr,
                                      &usedDefault);
    if (n <= 0 || usedDefault) {
      out.push_back('?');
    } else {
      out.append(bytes, size_t(n));
    }
  }
  return out;
}

std::string SjisToUtf8(std::string_view sjis) {
  return *TrySjisToUtf8(sjis);
}

std::string Utf8ToSjis(std::string_view utf8) {
  return *TryUtf8ToSjis(utf8);
}

}  // namespace plat
