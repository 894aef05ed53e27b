// Reading the help file into topics.
#include <charconv>
#include <cstdint>
#include <string_view>

#include "platform/Files.h"
#include "platform/ui/Help.h"

namespace plat {

namespace {

// Hundreds of times the help text we ship; anything larger is no help file.
constexpr uint64_t kMaxHelpFileBytes = 1u << 20;

std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
    s.remove_suffix(1);
  }
  return s;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return TrimRight(s);
}

// "@topic N TITLE": the number and the title, or false for another line.
bool ParseTopicLine(std::string_view line, int& context, std::string& title) {
  constexpr std::string_view kTag = "@topic";
  if (line.substr(0, kTag.size()) != kTag) return false;
  std::string_view rest = line.substr(kTag.size());
  if (!rest.empty() && rest.front() != ' ' && rest.front() != '\t') return false;
  rest = Trim(rest);
  // The first word is the number, the rest the title.
  const size_t space = rest.find_first_of(" \t");
  const std::string_view field = rest.substr(0, space);
  int number = 0;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), number);
  // A topic without a readable number can still be read; no context opens it.
  context = error == std::errc() && end == field.data() + field.size() ? number : -1;
  title = space == std::string_view::npos ? std::string() : std::string(Trim(rest.substr(space)));
  return true;
}

}  // namespace

std::vector<HelpTopic> ParseHelpText(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::vector<HelpTopic> topics;
  bool inParagraph = false;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    start = end + 1;

    HelpTopic topic;
    if (ParseTopicLine(line, topic.Context, topic.Title)) {
      topics.push_back(std::move(topic));
      inParagraph = false;
      continue;
    }
    // Before the first topic there is nothing to add to: comments and
    // stray lines alike are skipped.
    if (topics.empty()) continue;
    line = TrimRight(line);
    if (line.empty()) {
      inParagraph = false;
      continue;
    }
    auto& paragraphs = topics.back().Paragraphs;
    if (!inParagraph) paragraphs.emplace_back();
    paragraphs.back().emplace_back(line);
    inParagraph = true;
  }
  return topics;
}

std::optional<std::vector<HelpTopic>> LoadHelpFile(const std::filesystem::path& file) {
  // A pipe or a device in the file's place is refused without waiting.
  const std::optional<std::vector<uint8_t>> bytes = ReadRegularFile(file, kMaxHelpFileBytes);
  if (!bytes) return std::nullopt;
  return ParseHelpText(
      std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

}  // namespace plat
