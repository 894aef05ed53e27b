// The help file and its viewer.
//
// The help file is UTF-8 text. A line "@topic N TITLE" starts a topic with
// the context number N; the lines up to the next "@topic" are its body.
// Blank lines separate paragraphs; each other line of the body starts a new
// line in the viewer and is wrapped to the viewer's width. Lines starting
// with "#" before the first topic are comments.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Form.h"

namespace plat {

struct HelpTopic {
  int Context = 0;
  std::string Title;
  // Paragraphs, each a list of the body's lines.
  std::vector<std::vector<std::string>> Paragraphs;
};

std::vector<HelpTopic> ParseHelpText(std::string_view text);
// The file's topics, none when it holds no topic; null when it cannot be
// read: missing, no regular file, or too large to be a help file.
std::optional<std::vector<HelpTopic>> LoadHelpFile(const std::filesystem::path& file);

class HelpTopicList;
class HelpTopicText;

// The viewer: the topic list on the left, the chosen topic's text on the
// right. Escape or the close box hides it; ShowHelp opens it again.
class HelpViewer : public Form {
 public:
  explicit HelpViewer(Application& app);
  ~HelpViewer() override;

  // Shows the topics at the first one with the context number (the first
  // topic when none has it) and brings the window forward.
  void Open(std::vector<HelpTopic> topics, int context);
  int CurrentTopic() const;  // index into the topics opened
  int ScrollPos() const;     // pixels of the topic's text scrolled away

 private:
  std::unique_ptr<HelpTopicList> list_;
  std::unique_ptr<HelpTopicText> text_;
  std::vector<HelpTopic> topics_;
};

}  // namespace plat
