// The names of the temporary files a save makes beside the file it
// replaces: ".NAME.XXXXXX", so that a later run knows its own leftovers.
#pragma once

#include <filesystem>
#include <string>

namespace plat {

// ".NAME." for the file NAME.
std::string TemporaryPrefix(const std::filesystem::path& file);
// Whether `name` is the prefix and a random suffix of RandomSuffix's kind.
bool IsTemporaryName(const std::string& name, const std::string& prefix);
// Six random letters and digits.
std::string RandomSuffix();

}  // namespace plat
