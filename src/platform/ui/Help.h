// The help file and its viewer.
//
// The help file is UTF-8 text. A line "@topic N TITLE" starts a topic with
// the context number N; the lines up to the next "@topic" are its body.
// Blank lines separate paragraphs; each other line of the body starts a new
// line in the viewer and is wrapped to the viewer's width. Lines starting
// with "#" before the first topic are comments.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

struct HelpTopic {
  int Context = 0;
  std::string Title;
  // Paragraphs, each a list of the body's lines.
  std::vector<std::vector<std::string>> Paragraphs;
};

std::vector<HelpTopic> ParseHelpText(std::string_view text);
// Null when the file cannot be read, is too large to be a help file, or
// holds no topic.
std::optional<std::vector<HelpTopic>> LoadHelpFile(const std::filesystem::path& file);

}  // namespace plat
