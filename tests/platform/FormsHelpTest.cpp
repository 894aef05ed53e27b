// The help file's topics and the help viewer.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FormsHarness.h"
#include "platform/ui/Control.h"
#include "platform/ui/Form.h"
#include "platform/ui/Help.h"
#include "platform/ui/Label.h"
#include "support/ChildProcess.h"
#include "support/Fixtures.h"

namespace {

using namespace forms_test;

// Checks help text at three levels: parsed from a string, loaded from a file, and shown in the
// viewer. The viewer tests write a file into HelpApp's folder, name it with SetHelpFile and call
// ShowHelp, then post events carrying the viewer's window id. A file that cannot serve opens a
// modal box instead, which a callback scheduled beforehand reads and closes. Both the viewer and
// that box take their caption from the application's title.
constexpr plat::TimeUs kMs = 1000;

// Mixes LF and CRLF endings on purpose, along with an empty line, a line of spaces only and a
// topic number that is no number.
const char* const kHelp =
    "# Pelmora help\n"
    "# comments before the first topic\n"
    "@topic 10 はじめに\n"
    "ようこそ。\n"
    "\n"
    "@topic 1 遊び方\r\n"
    "Zキーで左、Xキーで右。\r\n"
    "# not a comment here\r\n"
    "\r\n"
    "  \r\n"
    "  indented line\n"
    "@topic x 番号なし\n";

TEST(FormsHelpFile, TopicsTitlesAndParagraphs) {
  const std::vector<plat::HelpTopic> topics = plat::ParseHelpText(kHelp);
  ASSERT_EQ(topics.size(), 3u);
  EXPECT_EQ(topics[0].Context, 10);
  EXPECT_EQ(topics[0].Title, "はじめに");
  EXPECT_EQ(topics[0].Paragraphs, (std::vector<std::vector<std::string>>{{"ようこそ。"}}));
  EXPECT_EQ(topics[1].Context, 1);
  EXPECT_EQ(topics[1].Title, "遊び方");
  // The outer list holds paragraphs, the inner ones their lines. The empty line and the line of
  // spaces together make one break, not an empty paragraph, and the indent of the last line is
  // kept.
  EXPECT_EQ(topics[1].Paragraphs,
            (std::vector<std::vector<std::string>>{
                {"Zキーで左、Xキーで右。", "# not a comment here"}, {"  indented line"}}));
  // A topic whose number cannot be read is kept but no context opens it.
  EXPECT_EQ(topics[2].Context, -1);
  EXPECT_EQ(topics[2].Title, "番号なし");
  EXPECT_TRUE(topics[2].Paragraphs.empty());
}

TEST(FormsHelpFile, AByteOrderMarkAndStrayLinesBeforeTheFirstTopicAreIgnored) {
  // "@topics" is not "@topic", so that line is stray too, and the last line counts without a
  // newline. The \xBF escape ends only because s is no hex digit; a letter from a to f there would
  // be read into it.
  const auto topics = plat::ParseHelpText("\xEF\xBB\xBFstray\n@topics 3 no\n@topic 3 T\nbody");
  ASSERT_EQ(topics.size(), 1u);
  EXPECT_EQ(topics[0].Context, 3);
  EXPECT_EQ(topics[0].Paragraphs, (std::vector<std::vector<std::string>>{{"body"}}));
}

// Bytes that hold no topic: random ones, and plain text.
std::string RandomBytes() {
  std::string bytes(4096, '\0');
  // A fixed seed gives the same bytes on every call and every run. The multiplication wraps at 32
  // bits, and the top byte is taken because the low bits of such a generator repeat soonest.
  uint32_t x = 12345;
  for (char& c : bytes) {
    x = x * 1103515245 + 12345;
    c = char(x >> 24);
  }
  return bytes;
}
// The last line begins with "@topic" but goes straight on, so matching the prefix alone would
// wrongly find a topic.
const std::string kPlainText = "Pelmora\nZ: left, X: right.\n@topicless line\n";

TEST(FormsHelpFile, WhatCannotBeReadGivesNothingAndAFileWithoutTopicsNoTopic) {
  const std::filesystem::path folder = fixtures::TempFolder("help");
  EXPECT_FALSE(plat::LoadHelpFile(folder / "none.hlp"));
  EXPECT_FALSE(plat::LoadHelpFile(folder));
  // The text is a valid topic, so the refusal below can only come from the size. The temporary
  // stream closes at the end of this statement, before the file is stretched to 64 MiB.
  std::ofstream(folder / "huge.hlp") << "@topic 1 Huge\n";
  std::filesystem::resize_file(folder / "huge.hlp", 64u << 20);
  EXPECT_FALSE(plat::LoadHelpFile(folder / "huge.hlp"));
  // A pipe in the file's place is refused at once, never waited on.
  ASSERT_EQ(::mkfifo((folder / "pipe.hlp").c_str(), 0600), 0);
  // Loaded in a child process, so that a wait on the pipe would not block the test program itself.
  EXPECT_EQ(fixtures::RunInChild([&] { return plat::LoadHelpFile(folder / "pipe.hlp") ? 1 : 0; },
                                 false, 10),
            0);

  for (const std::string& text : {std::string("# only comments\n"), RandomBytes(), kPlainText}) {
    std::ofstream(folder / "topicless.hlp", std::ios::binary | std::ios::trunc) << text;
    const auto topics = plat::LoadHelpFile(folder / "topicless.hlp");
    // A readable file without topics gives an empty list, unlike one that cannot be read, which
    // gives no list at all.
    ASSERT_TRUE(topics);
    EXPECT_TRUE(topics->empty());
  }
  std::ofstream(folder / "good.hlp") << kHelp;
  ASSERT_TRUE(plat::LoadHelpFile(folder / "good.hlp"));
  EXPECT_EQ(plat::LoadHelpFile(folder / "good.hlp")->size(), 3u);
}

struct HelpApp : Headless {
  plat::Form main{app};
  std::filesystem::path folder = fixtures::TempFolder("help-viewer");
  HelpApp() {
    main.SetClientSize(632, 408);
    main.Show();
    app.SetTitle("ぺるもら");
  }
  // Null while there is no help window, or if that window is not a HelpViewer.
  plat::HelpViewer* Viewer() { return dynamic_cast<plat::HelpViewer*>(app.HelpWindow()); }
};

TEST(FormsHelpViewer, OpensAtTheTopicOfTheContextAndSwitchesTopics) {
  HelpApp t;
  std::ofstream(t.folder / "Pelmora.hlp") << kHelp;
  t.app.SetHelpFile(t.folder / "Pelmora.hlp");
  t.app.ShowHelp(1);
  plat::HelpViewer* viewer = t.Viewer();
  ASSERT_NE(viewer, nullptr);
  EXPECT_TRUE(viewer->Showing());
  EXPECT_EQ(viewer->Caption, "ぺるもら ヘルプ");
  // CurrentTopic is a position in file order, not a context: context 1 belongs to the second
  // topic, so its position is 1, while context 10 is at 0.
  EXPECT_EQ(viewer->CurrentTopic(), 1);
  ASSERT_NE(t.app.WindowPicture(*viewer), nullptr);

  // Its keys come from its own window.
  t.Post(KeyDown(plat::vk::Up, {}, viewer->WindowId()));
  t.Drain();
  EXPECT_EQ(viewer->CurrentTopic(), 0);
  t.Post(KeyDown(plat::vk::Down, {}, viewer->WindowId()));
  t.Post(KeyDown(plat::vk::Down, {}, viewer->WindowId()));
  t.Drain();
  EXPECT_EQ(viewer->CurrentTopic(), 2);
  // A click on the first row of the list.
  t.Post(Down(20, 12, plat::MouseButton::Left, viewer->WindowId()));
  t.Post(Up(20, 12, plat::MouseButton::Left, viewer->WindowId()));
  t.Drain();
  EXPECT_EQ(viewer->CurrentTopic(), 0);
  t.Post(KeyDown(plat::vk::Escape, {}, viewer->WindowId()));
  t.Drain();
  // Escape hides the viewer without destroying it; the same pointer is used again below.
  EXPECT_FALSE(viewer->Showing());
  EXPECT_TRUE(t.main.Showing());

  // Opened again at a context nobody has: the first topic.
  t.app.ShowHelp(99);
  EXPECT_TRUE(viewer->Showing());
  EXPECT_EQ(viewer->CurrentTopic(), 0);
}

TEST(FormsHelpViewer, LongTextScrollsWithTheWheelAndPageKeys) {
  HelpApp t;
  std::ofstream help(t.folder / "long.hlp");
  help << "@topic 1 長い話\n";
  for (int i = 0; i < 80; ++i) help << "第" << i << "段落の文章です。\n\n";
  // Closed here so that the text is on disk before ShowHelp reads it; the stream itself lives
  // until the test ends.
  help.close();
  t.app.SetHelpFile(t.folder / "long.hlp");
  t.app.ShowHelp(1);
  plat::HelpViewer* viewer = t.Viewer();
  ASSERT_NE(viewer, nullptr);
  const uint32_t id = viewer->WindowId();
  EXPECT_EQ(viewer->ScrollPos(), 0);
  t.Post(Wheel(400, 200, -2, id));
  t.Drain();
  const int afterWheel = viewer->ScrollPos();
  EXPECT_GT(afterWheel, 0);
  t.Post(KeyDown(plat::vk::PageDown, {}, id));
  t.Drain();
  EXPECT_GT(viewer->ScrollPos(), afterWheel + 200);
  // Three pages up are more than the one page and two notches gone down, so the position has to
  // stop at 0 and not go below.
  t.Post(KeyDown(plat::vk::PageUp, {}, id));
  t.Post(KeyDown(plat::vk::PageUp, {}, id));
  t.Post(KeyDown(plat::vk::PageUp, {}, id));
  t.Drain();
  EXPECT_EQ(viewer->ScrollPos(), 0);
}

// A help file that cannot be read, or holds no topic, is reported in a box;
// the program carries on without a viewer.
TEST(FormsHelpViewer, AHelpFileThatCannotServeIsReportedAndTheProgramCarriesOn) {
  struct Case {
    const char* Name;
    std::string Contents;  // written to the file; "-" for none
    const char* Problem;
  };
  const std::vector<Case> cases = {
      {"missing", "-", " を開けません。"},
      {"random.hlp", RandomBytes(), " にはヘルプの項目がありません。"},
      {"plain.hlp", kPlainText, " にはヘルプの項目がありません。"},
      {"empty.hlp", "", " にはヘルプの項目がありません。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    HelpApp t;
    const std::filesystem::path file = t.folder / c.Name;
    // An empty Contents still creates the file, so that case is reported as having no topics, not
    // as one that cannot be opened.
    if (c.Contents != "-") std::ofstream(file, std::ios::binary) << c.Contents;
    t.app.SetHelpFile(file);
    std::string caption, text;
    bool sawBox = false;
    // ShowHelp does not return while the box is up, so the callback is set first. It runs inside
    // that call and posts Return to close the box; sawBox proves that it ran.
    t.app.Loop().AddDeadline(t.clock.Now() + 10 * kMs, [&] {
      plat::Form* box = t.app.TopModal();
      ASSERT_NE(box, nullptr);
      sawBox = true;
      caption = box->Caption;
      for (plat::Control* control : box->Children()) {
        if (auto* label = dynamic_cast<plat::Label*>(control)) text += label->Caption();
      }
      t.Post(KeyDown(plat::vk::Return));
    });
    t.app.ShowHelp(1);
    EXPECT_TRUE(sawBox);
    EXPECT_EQ(caption, "ぺるもら");
    // The box breaks the long text into lines at its spaces.
    std::string expected = "ヘルプファイル " + file.string() + c.Problem;
    // Spaces go from both strings, since a line break may have replaced one and the folder's path
    // may hold some too.
    std::erase(expected, ' ');
    std::erase(text, ' ');
    EXPECT_EQ(text, expected);
    EXPECT_EQ(t.app.HelpWindow(), nullptr);
    EXPECT_TRUE(t.main.Showing());
  }
}

}  // namespace
