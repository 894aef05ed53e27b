#include "platform/ProgramOutput.h"

#include <windows.h>

#include "platform/windows/WideText.h"

namespace plat {

namespace {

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

}  // namespace

void SayToUser(const std::string& utf8, bool trouble) {
  const HANDLE h = OutputHandle(trouble);
  if (h == nullptr) {
    MessageBoxW(nullptr, Widen(utf8).c_str(), L"ぺるもら",
                MB_OK | (trouble ? MB_ICONWARNING : MB_ICONINFORMATION));
    return;
  }
  DWORD done = 0;
  // A console takes UTF-16 whatever its code page; a pipe or file UTF-8.
  DWORD mode = 0;
  if (GetConsoleMode(h, &mode)) {
    const std::wstring text = Widen(utf8);
    WriteConsoleW(h, text.c_str(), DWORD(text.size()), &done, nullptr);
  } else {
    WriteFile(h, utf8.data(), DWORD(utf8.size()), &done, nullptr);
  }
}

}  // namespace plat
