// UTF-8 and the system's UTF-16, and its error numbers as the standard's.
#pragma once

#include <string>
#include <string_view>
#include <system_error>

namespace plat {

std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);
// GetLastError() as an error code: the standard's condition where one
// matches, so callers compare with std::errc as elsewhere.
std::error_code LastSystemError();
std::error_code SystemError(unsigned long code);

}  // namespace plat
