// The whole window as the player sees it, with any box or menu over it:
// one golden picture for each state worth looking at. Each case's folder
// under tests/golden/ says what it shows and when to look.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <map>
#include <string>

#include "AppRig.h"
#include "data/Roles.h"
#include "dialogs/fGameOver.h"
#include "dialogs/fGetName.h"
#include "game/GameRules.h"
#include "support/Golden.h"

namespace {

using apprig::Rig;
using Kind = plat::InputEvent::Kind;

plat::Bitmap WindowNow(Rig& rig) {
  rig.app.PresentAll();
  const plat::Bitmap* picture = rig.app.WindowPicture(*rig.form);
  EXPECT_NE(picture, nullptr);
  return picture != nullptr ? *picture : plat::Bitmap(1, 1);
}

TMemberData& Data(Rig& rig) {
  return *rig.form->MemberData;
}

// From the title (one pair: no selection) into play, up to the first beat.
void ToTheBeat(Rig& rig) {
  rig.KeyPress(' ');
  ASSERT_EQ(rig.form->ScreenState, kStatePlay);
  ASSERT_TRUE(rig.RunUntil([&] { return Data(rig).SeqStep == game::kBeatStep; }, 60000));
}

// Runs the beat until the player's bar shows `gauge` lit cells.
void ToPlayersBar(Rig& rig, uint16_t gauge) {
  ASSERT_TRUE(rig.RunUntil(
      [&] { return Data(rig).Turn == game::kPlayerTurn && Data(rig).Gauge == gauge; }, 60000));
}

struct Case {
  const char* Name;
  int MemberFiles;
  bool PaletteDisplay;
  std::function<void(Rig&)> Setup;
};

TEST(WindowGolden, EachScreenMatchesItsPicture) {
  const Case cases[] = {
      {"window_title", 1, false, [](Rig&) {}},
      {"window_selection", 2, false, [](Rig& rig) { rig.KeyPress(' '); }},
      {"window_level_message", 1, false,
       [](Rig& rig) {
         rig.KeyPress(' ');
         rig.RunFor(100);
         ASSERT_TRUE(rig.form->Pnl_LevelMsg.Visible());
       }},
      {"window_play", 1, false,
       [](Rig& rig) {
         ToTheBeat(rig);
         ToPlayersBar(rig, game::kCallGauge);
         rig.KeyDown(Data(rig).CallAction == role::kLeftCall ? int('Z') : int('X'));
         ASSERT_EQ(rig.form->Score(), game::kPointsOnBeat);
       }},
      {"window_six_digit_score", 1, false,
       [](Rig& rig) {
         ToTheBeat(rig);
         rig.form->Score() = 123450;
         rig.form->DrawScore();
       }},
      {"window_menu", 1, false,
       [](Rig& rig) {
         plat::InputEvent e;
         e.Type = Kind::KeyDown;
         e.Key = plat::vk::F10;
         e.Shift.Shift = true;
         rig.Post(e);
         ASSERT_EQ(rig.app.OpenMenuOwner(), rig.form.get());
       }},
      {"window_palette_display", 1, true, [](Rig&) {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Rig rig{c.MemberFiles, c.PaletteDisplay, fixtures::TempFolder(c.Name)};
    rig.CreateAndShow();
    c.Setup(rig);
    golden::ExpectMatches(WindowNow(rig), c.Name);
  }
}

// A game that ends with a best score the file cannot take: the game-over
// box, the name box with a name typed, then the write warning.
TEST(WindowGolden, TheEndOfAGameMatchesItsPictures) {
  Rig rig{1, false, fixtures::TempFolder("window_end")};
  // A file without any write permission is refused, even for the superuser.
  fixtures::WriteFile(rig.folder / "PELMORA.BTS", {});
  ASSERT_EQ(::chmod((rig.folder / "PELMORA.BTS").c_str(), 0444), 0);
  rig.CreateAndShow();
  ToTheBeat(rig);
  rig.form->Score() = 54320;
  rig.form->DrawScore();

  // Each box is looked at once it has shown, then answered.
  std::map<std::string, plat::Bitmap> seen;
  std::function<void()> watch = [&] {
    rig.app.Loop().AddDeadline(rig.clock.Now() + 10 * apprig::kMs, [&] {
      plat::Form* box = rig.app.TopModal();
      if (auto* name = dynamic_cast<TFrm_YourName*>(box); name && !seen.contains("name")) {
        if (name->Txt_YourName.Text().empty()) {
          name->Txt_YourName.SetText("ぺるもら");
        } else {
          seen.emplace("name", WindowNow(rig));
          box->SetModalResult(plat::mrOk);
        }
      } else if (dynamic_cast<TFrm_GameOverMsg*>(box) && !seen.contains("gameover")) {
        seen.emplace("gameover", WindowNow(rig));
        box->SetModalResult(plat::mrOk);
      } else if (box != nullptr && !seen.contains("warning")) {
        seen.emplace("warning", WindowNow(rig));
        box->SetModalResult(plat::mrCancel);
      }
      watch();
    });
  };
  watch();
  // A press in a member's bar ends the game.
  ASSERT_NE(Data(rig).Turn, game::kPlayerTurn);
  rig.KeyDown('Z');
  ASSERT_TRUE(rig.RunUntil([&] { return seen.contains("warning"); }, 60000));
  golden::ExpectMatches(seen.at("gameover"), "window_game_over_box");
  golden::ExpectMatches(seen.at("name"), "window_name_box");
  golden::ExpectMatches(seen.at("warning"), "window_write_warning");
}

}  // namespace
