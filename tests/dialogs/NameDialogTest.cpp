// The name-entry dialog: eight Shift-JIS bytes typed or composed, Enter
// recording them as they stand, and the name kept for the next time.
#include <gtest/gtest.h>

#include "DialogRig.h"
#include "dialogs/fGetName.h"
#include "platform/ui/Form.h"

namespace {

using dialogrig::Rig;

// The limit counts Shift-JIS bytes, not characters or UTF-8 bytes. Five full-width characters need
// 10 bytes and stop at four, while half-width katakana take one byte and fit eight, though those
// eight are 24 bytes in UTF-8.
TEST(NameDialogTest, TypedAndComposedTextStopsAtEightBytes) {
  const struct {
    const char* Label;
    std::function<void(Rig&)> Type;
    std::string Expected;
  } cases[] = {
      {"nine half-width letters",
       [](Rig& rig) {
         for (char c = 'A'; c <= 'I'; ++c) {
           rig.KeyDown(c);
           rig.KeyPress(uint32_t(c));
         }
       },
       "ABCDEFGH"},
      {"five full-width characters", [](Rig& rig) { rig.Text("あいうえお"); }, "あいうえ"},
      // Seven bytes in, a two-byte character no longer fits.
      {"a full-width character over the limit", [](Rig& rig) { rig.Text("Aあいうえ"); }, "Aあいう"},
      {"half-width katakana take one byte each", [](Rig& rig) { rig.Text("ｱｲｳｴｵｶｷｸｹ"); },
       "ｱｲｳｴｵｶｷｸ"},
  };
  for (const auto& c : cases) {
    // A fresh rig and box for the case, because a box keeps its name and would start the next case
    // with text in it.
    Rig rig;
    TFrm_YourName box(rig.app, rig.Context());
    std::string typed;
    rig.Script({[&](plat::Form&) { c.Type(rig); },
                [&](plat::Form&) {
                  // Read before Enter and again after closing: if the carriage return were added
                  // to the name, the two would differ.
                  typed = box.Txt_YourName.Text();
                  rig.Enter();
                }});
    EXPECT_EQ(box.ShowModal(), plat::mrOk) << c.Label;
    EXPECT_EQ(typed, c.Expected) << c.Label;
    EXPECT_EQ(box.Txt_YourName.Text(), c.Expected) << c.Label;
    EXPECT_LE(box.Txt_YourName.SjisText().size(), 8u) << c.Label;
  }
}

TEST(NameDialogTest, EnterClosesWithTheTextAsTypedAndTheButtonKeepsItsUpFace) {
  Rig rig;
  TFrm_YourName box(rig.app, rig.Context());
  EXPECT_EQ(box.Txt_YourName.Text(), "");
  int leftAfterKeyDown = 1;
  // Unlike in the game-over box, Enter going down leaves the button's face up here; the character
  // that follows it closes the dialog.
  rig.Script({[&](plat::Form&) { rig.KeyDown(plat::vk::Return); },
              [&](plat::Form&) {
                leftAfterKeyDown = box.Img_Button.Left();
                rig.KeyPress('\r');
              }});
  EXPECT_EQ(box.ShowModal(), plat::mrOk);
  EXPECT_EQ(leftAfterKeyDown, kButtonUpLeft);
  EXPECT_EQ(box.Txt_YourName.Text(), "");
}

TEST(NameDialogTest, TheButtonRecordsTheNameToo) {
  Rig rig;
  TFrm_YourName box(rig.app, rig.Context());
  // Text and clicks are posted in one step and handled in that order, so the name is complete
  // before the button closes the box.
  rig.Script({[&](plat::Form& f) {
    rig.Text("ZZ");
    const plat::Rect r = rig.app.BoxBounds(f);
    const int x = r.Left + box.Pnl_Button.Left() + 50, y = r.Top + box.Pnl_Button.Top() + 20;
    rig.Mouse(plat::InputEvent::Kind::MouseDown, x, y);
    rig.Mouse(plat::InputEvent::Kind::MouseUp, x, y);
  }});
  EXPECT_EQ(box.ShowModal(), plat::mrOk);
  EXPECT_EQ(box.Txt_YourName.Text(), "ZZ");
}

TEST(NameDialogTest, TheNameTypedLastIsOfferedNextTime) {
  Rig rig;
  TFrm_YourName box(rig.app, rig.Context());
  rig.Script({[&](plat::Form&) {
    rig.Text("BOB");
    rig.Enter();
  }});
  box.ShowModal();
  std::string offered;
  // The text is read before anything is typed, so it can only come from the first showing of this
  // same box.
  rig.Script({[&](plat::Form&) {
    offered = box.Txt_YourName.Text();
    rig.Enter();
  }});
  box.ShowModal();
  EXPECT_EQ(offered, "BOB");
  EXPECT_EQ(box.Txt_YourName.Text(), "BOB");
}

}  // namespace
