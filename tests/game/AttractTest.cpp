// The title demonstration and the opponent selection on the virtual clock,
// from member files written in code.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "game/GameRig.h"
#include "platform/ShiftJis.h"
#include "platform/ui/Panel.h"

namespace {

using rig::Sound;

// ValidPair's greetings draw at 0 and 40 ms: each ends 40 ms after it starts.
constexpr int kGreetingMs = 40;

// The tag goes into the first member's first caption, where LoadedTag reads it back to tell which
// file was loaded.
fixtures::MemberFileRecipe Tagged(const std::string& tag) {
  fixtures::MemberFileRecipe recipe = fixtures::ValidPair();
  recipe.Members[0].Actions[0].CaptionUtf8 = tag;
  return recipe;
}
std::vector<uint8_t> Unreadable() {
  fixtures::MemberFileRecipe recipe = fixtures::ValidPair();
  // The wrong magic makes the loader reject the file although the rest of it is well formed.
  recipe.Magic = "XXXX";
  return fixtures::MemberFileBytes(recipe);
}

// Replaces the rig's one member file with these, as found at start-up.
void UseFiles(rig::Rig& r, const std::vector<std::pair<std::string, std::vector<uint8_t>>>& files) {
  // The rig's own file must go before the folder is searched, or it would join the list. The index
  // is then put back to the first file found.
  std::filesystem::remove(r.folder / "PAIR.PMD");
  for (const auto& [name, bytes] : files) fixtures::WriteFile(r.folder / name, bytes);
  r.data.FindMemberFiles();
  r.data.MemberFileIndex = 0;
}
std::string LoadedTag(rig::Rig& r) {
  // Captions are held in Shift-JIS once loaded, so they are converted before being compared with
  // UTF-8 tags.
  return plat::SjisToUtf8(r.data.Members[0].Actions[0].Caption);
}

// --- the title demonstration ---

TEST(TitleDemo, StartsOnTheCurrentFileAtLevelOneWithBothBackdropsShown) {
  rig::Rig r;
  // Stale values from an earlier game, which the start must overwrite.
  r.data.Level = 3;
  r.data.SeqStep = 7;
  // The result is true for failure: false here means that the file loaded and the demonstration
  // runs.
  EXPECT_FALSE(r.data.StartTitleDemo());
  EXPECT_EQ(r.data.Level, 1);
  EXPECT_EQ(r.data.SeqStep, 0);
  EXPECT_TRUE(r.data.ResumeOnActionEnd);
  EXPECT_TRUE(r.timer.Enabled());
  EXPECT_EQ(r.timer.Interval(), 1000);
  EXPECT_EQ(r.left.Picture(), *r.data.Members[0].Backdrop);
  EXPECT_EQ(r.right.Picture(), *r.data.Members[1].Backdrop);
  EXPECT_TRUE(r.sound.Calls().empty());
}

// A round has four steps a second apart, and the two greetings hold the timer for 40 ms each, so
// it lasts 4080 ms. That puts the left greeting at 2000 and 6080 and the right one at 4040 and
// 8120.
TEST(TitleDemo, TheMembersGreetInTurnInOnePlace) {
  rig::Rig r;
  plat::Panel& leftPanel = r.window.leftPanel;
  plat::Panel& rightPanel = r.window.rightPanel;
  leftPanel.Hide();
  ASSERT_FALSE(r.data.StartTitleDemo());
  r.RunTo(999);
  EXPECT_FALSE(leftPanel.Visible());
  r.RunTo(1000);  // step 0
  EXPECT_TRUE(leftPanel.Visible());
  EXPECT_FALSE(rightPanel.Visible());
  EXPECT_EQ(r.data.SeqStep, 1);
  r.RunTo(2000 + kGreetingMs - 1);  // step 1: the left member's greeting
  EXPECT_FALSE(r.timer.Enabled());
  r.RunTo(2000 + kGreetingMs);
  EXPECT_TRUE(r.timer.Enabled());
  // The greeting has ended, yet its last picture stays; the backdrop is not put back.
  EXPECT_NE(r.left.Picture(), *r.data.Members[0].Backdrop);
  r.RunTo(3039);
  EXPECT_FALSE(rightPanel.Visible());
  r.RunTo(3040);  // step 2, a second after the greeting ended
  EXPECT_TRUE(rightPanel.Visible());
  EXPECT_FALSE(leftPanel.Visible());
  r.RunTo(5080);  // step 3 at 4040, then step 0 again
  EXPECT_TRUE(leftPanel.Visible());
  EXPECT_FALSE(rightPanel.Visible());
  EXPECT_EQ(r.data.SeqStep, 1);
  r.RunTo(9000);
  EXPECT_EQ(r.Played(),
            (std::vector<Sound>{{0, 0, 2000}, {1, 0, 4040}, {0, 0, 6080}, {1, 0, 8120}}));
}

TEST(TitleDemo, AGreetingWithoutSoundPassesAfterOneSecond) {
  fixtures::MemberFileRecipe recipe = fixtures::ValidPair();
  recipe.Members[0].Actions[0].Sound.clear();
  rig::Rig r(recipe);
  ASSERT_FALSE(r.data.StartTitleDemo());
  r.RunTo(2999);
  EXPECT_FALSE(r.window.rightPanel.Visible());
  // Step 1 at 2000 has nothing to wait for, so step 2 comes at 3000 instead of 3040. The backdrop
  // checked at the end shows that the pictures are skipped along with the sound.
  r.RunTo(3000);
  EXPECT_TRUE(r.window.rightPanel.Visible());
  r.RunTo(4500);
  EXPECT_EQ(r.Played(), (std::vector<Sound>{{1, 0, 4000}}));
  EXPECT_EQ(r.left.Picture(), *r.data.Members[0].Backdrop);
}

TEST(TitleDemo, AFileThatDoesNotLoadStartsNothingAndLeavesTheList) {
  rig::Rig r;
  UseFiles(r, {{"A.PMD", Unreadable()}, {"B.PMD", fixtures::MemberFileBytes(Tagged("B"))}});
  // The failing file leaves the list and the index stays at 0, so it now points at B.PMD and the
  // next call loads that.
  EXPECT_TRUE(r.data.StartTitleDemo());
  EXPECT_FALSE(r.timer.Enabled());
  EXPECT_EQ(r.data.MemberFiles, (std::vector<std::string>{"B.PMD"}));
  // The title entry tries again, now on the file that followed.
  EXPECT_FALSE(r.data.StartTitleDemo());
  EXPECT_EQ(LoadedTag(r), "B");
  EXPECT_TRUE(r.timer.Enabled());
}

// --- the opponent selection ---

// Light-loads the pair, as the title screen leaves it, and starts the
// selection at `ms`.
void EnterSelection(rig::Rig& r, int ms) {
  // The demonstration is started just for its load. StopAll must come before the clock moves, or
  // its steps would run on, and the sound log is cleared so that the tests see the selection's own
  // calls.
  ASSERT_FALSE(r.data.StartTitleDemo());
  r.data.StopAll();
  r.RunTo(ms);
  r.sound.Clear();
  r.data.StartSelection();
}

TEST(Selection, EachMembersGreetingIsHeardFromItsOwnSide) {
  rig::Rig r;
  EnterSelection(r, 0);
  for (int m = 0; m < 2; ++m) {
    const std::vector<uint8_t>& wave = r.data.Members[m].Actions[0].Sound.Data;
    // A 44-byte header, then 2205 samples that have become two bytes each, one for the left ear
    // and one for the right.
    ASSERT_EQ(wave.size(), 44u + 2 * 2205);
    EXPECT_EQ(wave[22], 2);  // stereo
    const uint8_t voice = uint8_t(100 + 40 * m);
    for (size_t i = 44; i < wave.size(); i += 2) {
      // Member 0 speaks at 100 in the even bytes and member 1 at 140 in the odd ones. The index i
      // + 1 - m picks the other channel, which must hold 128, the silent level of 8-bit sound.
      ASSERT_EQ(wave[i + m], voice) << i;
      ASSERT_EQ(wave[i + 1 - m], 128) << i;
    }
  }
}

TEST(Selection, TheMembersGreetInTurnASecondApart) {
  rig::Rig r;
  EnterSelection(r, 100);
  EXPECT_EQ(r.left.Picture(), *r.data.Members[0].Backdrop);
  EXPECT_EQ(r.right.Picture(), *r.data.Members[1].Backdrop);
  EXPECT_TRUE(r.timer.Enabled());
  EXPECT_EQ(r.timer.Interval(), 1000);
  EXPECT_EQ(r.data.SeqStep, 0);
  r.RunTo(4000);
  // The next greeting waits for the 40 ms of this one and then a second, so they start at 1100,
  // 2140 and 3180; a fourth at 4220 is past the end of the run.
  const int gap = 1000 + kGreetingMs;
  EXPECT_EQ(r.Played(),
            (std::vector<Sound>{{0, 0, 1100}, {1, 0, 1100 + gap}, {0, 0, 1100 + 2 * gap}}));
}

TEST(Selection, EnteringItTwiceLeavesThePannedSoundsAsTheyAre) {
  rig::Rig r;
  EnterSelection(r, 0);
  // Copies taken after the first panning. The second entry does not reload the file, so panning
  // the stereo data again would change its size or contents.
  const auto left = r.data.Members[0].Actions[0].Sound.Data;
  const auto right = r.data.Members[1].Actions[0].Sound.Data;
  r.RunTo(1500);
  r.data.StopAll();
  r.data.StartSelection();
  EXPECT_EQ(r.data.Members[0].Actions[0].Sound.Data, left);
  EXPECT_EQ(r.data.Members[1].Actions[0].Sound.Data, right);
  EXPECT_EQ(r.data.SeqStep, 0);
}

TEST(Selection, AGreetingWithoutSoundPassesAfterOneSecond) {
  fixtures::MemberFileRecipe recipe = fixtures::ValidPair();
  recipe.Members[1].Actions[0].Sound.clear();
  rig::Rig r(recipe);
  EnterSelection(r, 0);
  r.RunTo(4000);
  const int gap = 1000 + kGreetingMs;
  // Left greets from 1000 to 1040, the silent right turn passes at 2040, and left is due again at
  // 3040.
  EXPECT_EQ(r.Played(), (std::vector<Sound>{{0, 0, 1000}, {0, 0, 1000 + gap + 1000}}));
  EXPECT_EQ(r.right.Picture(), *r.data.Members[1].Backdrop);
}

// --- stepping through the member files ---

TEST(NextMemberFile, AFileThatFailsIsRemovedAndTheOneAfterItWaitsItsTurn) {
  rig::Rig r;
  UseFiles(r, {{"A.PMD", fixtures::MemberFileBytes(Tagged("A"))},
               {"B.PMD", Unreadable()},
               {"C.PMD", fixtures::MemberFileBytes(Tagged("C"))}});
  EnterSelection(r, 0);
  ASSERT_EQ(LoadedTag(r), "A");
  r.RunTo(1500);
  r.data.StopAll();
  // B.PMD is tried and removed, which moves C.PMD to index 1. The selection stays on A.PMD, so the
  // next call goes to C.PMD and does not skip it.
  r.data.NextMemberFile();
  EXPECT_EQ(r.data.MemberFiles, (std::vector<std::string>{"A.PMD", "C.PMD"}));
  EXPECT_EQ(r.data.MemberFileIndex, 0);
  EXPECT_EQ(LoadedTag(r), "A");
  r.data.StopAll();
  r.data.NextMemberFile();
  EXPECT_EQ(r.data.MemberFileIndex, 1);
  EXPECT_EQ(LoadedTag(r), "C");
  // The window got no event, so a failed file is dealt with without going back to the title entry.
  EXPECT_TRUE(r.window.events.empty());
}

TEST(NextMemberFile, WithOneFileItReloadsItAndStartsTheSelectionOver) {
  rig::Rig r;
  EnterSelection(r, 0);
  r.RunTo(1500);  // the left member has greeted; the right one is next
  ASSERT_EQ(r.data.SeqStep, 1);
  r.data.StopAll();
  r.sound.Clear();
  r.data.NextMemberFile();
  EXPECT_EQ(r.data.MemberFileIndex, 0);
  EXPECT_EQ(r.data.SeqStep, 0);
  EXPECT_TRUE(r.timer.Enabled());
  EXPECT_EQ(r.data.Members[0].Actions[0].Sound.Data[22], 2);  // the new load is panned again
  // The selection restarted at 1500, so the left member greets again at 2500. Had the old step
  // been kept, the right one would have come first.
  r.RunTo(2600);
  EXPECT_EQ(r.Played(), (std::vector<Sound>{{0, 0, 2500}}));
}

TEST(NextMemberFile, WhenNoFileIsLeftTheTitleEntryWarnsAndEndsTheProgram) {
  rig::Rig r;
  UseFiles(r, {{"A.PMD", fixtures::MemberFileBytes(Tagged("A"))}, {"B.PMD", Unreadable()}});
  EnterSelection(r, 0);
  // The pair already in memory is unaffected; the damage shows when the file is read again.
  fixtures::WriteFile(r.folder / "A.PMD", Unreadable());  // gone bad since
  r.RunTo(500);
  r.data.StopAll();
  // B.PMD fails and is removed, then A.PMD fails too, which empties the list and sends the window
  // back to the title entry once, at 500.
  r.data.NextMemberFile();
  EXPECT_TRUE(r.data.MemberFiles.empty());
  EXPECT_EQ(r.window.events, (std::vector<std::string>{"formshow@500"}));
  // Clearing the log here makes the last check cover just the time after the list ran empty.
  r.sound.Clear();
  r.RunTo(5000);
  EXPECT_TRUE(r.sound.Calls().empty());
}

}  // namespace
