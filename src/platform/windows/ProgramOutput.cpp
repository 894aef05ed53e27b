#include "platform/ProgramOutput.h"

#include <windows.h>

#include <cstring>
#include <iostream>
#include <streambuf>
#include <string_view>

#include "platform/Utf8.h"
#include "platform/windows/WideText.h"

namespace plat {

namespace {

bool IsConsole(HANDLE h) {
  DWORD mode = 0;
  return h != nullptr && h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode);
}

// A console takes UTF-16 whatever its code page; a pipe or file UTF-8.
void Write(HANDLE h, std::string_view utf8) {
  DWORD done = 0;
  if (!IsConsole(h)) {
    WriteFile(h, utf8.data(), DWORD(utf8.size()), &done, nullptr);
    return;
  }
  const std::wstring text = Widen(utf8);
  for (size_t at = 0; at < text.size(); at += done) {
    if (!WriteConsoleW(h, text.data() + at, DWORD(text.size() - at), &done, nullptr) || done == 0) {
      return;
    }
  }
}

// The output handle this process was given (a pipe, a file, a console),
// else the console of the program that started it, if any.
HANDLE OutputHandle(bool trouble) {
  const DWORD which = trouble ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE;
  HANDLE h = GetStdHandle(which);
  if (h != nullptr && h != INVALID_HANDLE_VALUE && GetFileType(h) != FILE_TYPE_UNKNOWN) return h;
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) return nullptr;
  h = CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  OPEN_EXISTING, 0, nullptr);
  return h == INVALID_HANDLE_VALUE ? nullptr : h;
}

// A standard stream's buffer for a console: UTF-8 in, whole characters
// out as UTF-16.
class ConsoleBuffer : public std::streambuf {
 public:
  explicit ConsoleBuffer(HANDLE console) : console_(console) {
    setp(bytes_, bytes_ + sizeof bytes_);
  }

 protected:
  int_type overflow(int_type c) override {
    sync();
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
  }

  int sync() override {
    const std::string_view held(pbase(), size_t(pptr() - pbase()));
    const size_t whole = WholeCharactersLength(held);
    Write(console_, held.substr(0, whole));
    const size_t rest = held.size() - whole;
    std::memmove(bytes_, held.data() + whole, rest);
    setp(bytes_, bytes_ + sizeof bytes_);
    pbump(int(rest));
    return 0;
  }

 private:
  HANDLE console_;
  char bytes_[1024];
};

}  // namespace

void SayToUser(const std::string& utf8, bool trouble) {
  const HANDLE h = OutputHandle(trouble);
  if (h == nullptr) {
    MessageBoxW(nullptr, Widen(utf8).c_str(), L"ぺるもら",
                MB_OK | MB_SETFOREGROUND | (trouble ? MB_ICONWARNING : MB_ICONINFORMATION));
    return;
  }
  Write(h, utf8);
}

void StandardStreamsInUtf8() {
  const struct {
    std::ostream& Stream;
    DWORD Handle;
  } streams[] = {{std::cout, STD_OUTPUT_HANDLE}, {std::cerr, STD_ERROR_HANDLE}};
  for (const auto& s : streams) {
    const HANDLE h = GetStdHandle(s.Handle);
    if (!IsConsole(h)) continue;
    s.Stream.flush();
    // Never freed: the streams are flushed for the last time after every
    // other object of the program has gone.
    s.Stream.rdbuf(new ConsoleBuffer(h));
  }
}

}  // namespace plat
