// The edit box: a Shift-JIS byte limit that refuses whole characters,
// committed input-method text through the limit, whole-character deletion
// and the composition shown in place.
#include <gtest/gtest.h>

#include <string>

#include "FormsHarness.h"
#include "platform/ShiftJis.h"
#include "platform/Text.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Form.h"

namespace {

using namespace forms_test;

// Types into a plat::Edit through a headless application's event loop and reads back its text,
// caret, selection and composition. The dialog test builds its own forms so that it can show one
// modally again and again; the others use NameBox, one form with one edit limited to eight bytes.
// Posted events wait in the loop, so a test drains it before checking their effect, while Type
// drains by itself.
struct NameBox : Headless {
  plat::Form form{app};
  plat::Edit edit{&form};
  NameBox() {
    form.SetClientSize(260, 180);
    edit.SetBounds(59, 83, 137, 35);
    edit.Font = plat::FontSpec{27, true, plat::kBlack};
    edit.MaxLength = 8;
    form.Show();
  }
  // One non-ASCII byte anywhere sends the whole string as a single committed text event, so "Aあい"
  // goes that way, A included, and so do half-width kana. An empty string posts nothing.
  void Type(const std::string& utf8) {
    // Half-width characters arrive as key presses, the rest as committed text.
    for (char c : utf8) {
      if (static_cast<unsigned char>(c) >= 0x80) {
        Post(Text(utf8));
        Drain();
        return;
      }
    }
    for (char c : utf8) Post(Char(static_cast<unsigned char>(c)));
    Drain();
  }
};

struct TypingCase {
  const char* name;
  std::vector<std::string> typed;  // each entry one Type() call
  std::string expected;
};

class EditLimit : public ::testing::TestWithParam<TypingCase> {};

TEST_P(EditLimit, KeepsWhatFitsInEightBytes) {
  NameBox t;
  for (const std::string& s : GetParam().typed) t.Type(s);
  EXPECT_EQ(t.edit.Text(), GetParam().expected);
  // The limit counts Shift-JIS bytes, not UTF-8 ones: あいうえ takes 12 bytes in UTF-8 but 8 here.
  EXPECT_LE(t.edit.SjisText().size(), 8u);
}

// In the fourth case seven letters leave one byte: あ needs two and is refused, then Z takes the
// last. In the mixed case A, か, な and カ make 1 + 2 + 2 + 2 = 7, and ナ would make 9.
INSTANTIATE_TEST_SUITE_P(
    Cases, EditLimit,
    ::testing::Values(
        TypingCase{"NinthHalfWidthRefused", {"ABCDEFGHI"}, "ABCDEFGH"},
        TypingCase{"FullWidthThatWouldNotFitIsRefusedWhole", {"ABCDEFG", "あ"}, "ABCDEFG"},
        TypingCase{"FullWidthThatFitsExactly", {"ABCDEF", "あ"}, "ABCDEFあ"},
        TypingCase{"HalfWidthStillFitsAfterARefusedFullWidth", {"ABCDEFG", "あ", "Z"}, "ABCDEFGZ"},
        TypingCase{"CommittedTextGoesInCharacterByCharacter", {"あいうえお"}, "あいうえ"},
        TypingCase{"MixedCommittedText", {"A", "かなカナ"}, "Aかなカ"},
        TypingCase{"HalfWidthKanaTakeOneByteEach", {"ｱｲｳｴｵｶｷｸｹ"}, "ｱｲｳｴｵｶｷｸ"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FormsEdit, BackspaceDeletesAWholeFullWidthCharacter) {
  NameBox t;
  t.Type("A");
  t.Type("あい");
  ASSERT_EQ(t.edit.SjisText().size(), 5u);
  t.Post(Char(8));
  t.Drain();
  EXPECT_EQ(t.edit.Text(), "Aあ");
  t.Post(Char(8));
  t.Post(Char(8));
  t.Post(Char(8));  // nothing left to delete
  t.Drain();
  EXPECT_EQ(t.edit.Text(), "");
}

// Home and Right put the caret at 1, so Delete takes both bytes of あ. After Z is typed there, End
// and Left step back over い, and backspace removes the Z.
TEST(FormsEdit, ArrowsAndDeleteStepOverWholeCharacters) {
  NameBox t;
  t.Type("Aあい");
  t.Post(KeyDown(plat::vk::Home));
  t.Post(KeyDown(plat::vk::Right));
  t.Post(KeyDown(plat::vk::Delete));
  t.Drain();
  EXPECT_EQ(t.edit.Text(), "Aい");
  EXPECT_EQ(t.edit.CaretPos(), 1u);
  t.Type("Z");
  EXPECT_EQ(t.edit.Text(), "AZい");
  t.Post(KeyDown(plat::vk::End));
  t.Post(KeyDown(plat::vk::Left));
  t.Post(Char(8));
  t.Drain();
  EXPECT_EQ(t.edit.Text(), "Aい");
}

TEST(FormsEdit, OnKeyPressSeesEachCharacterFirstAndCanSwallowIt) {
  NameBox t;
  std::string seen;
  bool enter = false;
  t.edit.OnKeyPress = [&](plat::Control&, uint32_t& ch) {
    if (ch == 13) enter = true;
    if (ch < 128) seen += char(ch);
    // Zero drops the character. The handler gets Unicode code points, not Shift-JIS, and q still
    // shows up in seen because it is recorded before this line.
    if (ch == 'q' || ch == 0x3093 /* ん */) ch = 0;
  };
  t.Type("aqb");
  t.Type("ほんや");
  t.Post(Char(13));
  t.Drain();
  EXPECT_EQ(t.edit.Text(), "abほや");
  EXPECT_EQ(seen, std::string("aqb\r"));
  EXPECT_TRUE(enter);
}

TEST(FormsEdit, TheCompositionShowsInPlaceUntilCommitted) {
  NameBox t;
  t.app.PresentAll();
  const plat::Bitmap before = t.form.Frame();
  t.Post(Text("か", false));
  t.Drain();
  EXPECT_EQ(t.edit.Composition(), "か");
  EXPECT_EQ(t.edit.Text(), "");
  t.app.PresentAll();
  EXPECT_FALSE(t.form.Frame() == before);
  t.Post(Text("か"));
  t.Drain();
  EXPECT_EQ(t.edit.Composition(), "");
  EXPECT_EQ(t.edit.Text(), "か");
}

TEST(FormsEdit, ClosingTheInputMethodEndsTheComposition) {
  NameBox t;
  t.Post(Text("かな", false));
  t.Drain();
  t.app.CloseInputMethod();
  EXPECT_EQ(t.edit.Composition(), "");
  EXPECT_EQ(t.edit.Text(), "");
}

// The four characters fill all eight bytes, and SelLength counts those bytes. The limit must
// therefore be applied after the selection is taken out: 8 - 8 + 2 = 2.
TEST(FormsEdit, TakingTheFocusSelectsTheOldTextSoTypingReplacesIt) {
  NameBox t;
  t.edit.SetText("ぺるもら");
  plat::Button other(&t.form);
  t.form.SetActiveControl(&other);
  t.form.SetActiveControl(&t.edit);
  EXPECT_EQ(t.edit.SelLength(), 8u);
  // A full-width character fits once the selection it replaces is gone.
  t.Type("ぺ");
  EXPECT_EQ(t.edit.Text(), "ぺ");
}

TEST(FormsEdit, ADialogShownAgainOffersTheLastTextSelected) {
  Headless h;
  plat::Form main(h.app);
  main.SetClientSize(632, 408);
  main.Show();
  plat::Form dialog(h.app);
  dialog.SetClientSize(260, 180);
  plat::Edit edit(&dialog);
  edit.SetBounds(59, 83, 137, 35);
  edit.MaxLength = 8;
  edit.OnKeyPress = [&](plat::Control&, uint32_t& ch) {
    if (ch == 13) dialog.SetModalResult(plat::mrOk);
  };
  const auto answer = [&](const std::string& typed) {
    // ShowModal returns only once the dialog has a result, so the typing is scheduled beforehand
    // and runs from the loop while the dialog is up.
    h.app.Loop().AddDeadline(h.clock.Now() + 1000, [&h, typed] {
      h.Post(Text(typed));
      h.Post(Char(13));
    });
    dialog.ShowModal();
    return edit.Text();
  };
  EXPECT_FALSE(h.app.TextInputOn());
  dialog.OnActivate = [&] { EXPECT_TRUE(h.app.TextInputOn()); };
  EXPECT_EQ(answer("あい"), "あい");
  h.app.CloseInputMethod();  // as the game does after each name
  EXPECT_FALSE(h.app.TextInputOn());
  // Had the old text not been selected, the answer would be "あいうえ", which also fits in eight
  // bytes.
  EXPECT_EQ(answer("うえ"), "うえ");
  // Enter alone keeps what was offered.
  EXPECT_EQ(answer(""), "うえ");
  // Back on the main window the letter keys are game keys again.
  EXPECT_FALSE(h.app.TextInputOn());
}

TEST(FormsEdit, TextIsKeptAsShiftJisBytes) {
  NameBox t;
  t.edit.SetText("Aぺ");
  EXPECT_EQ(t.edit.SjisText(), plat::Utf8ToSjis("Aぺ"));
  EXPECT_EQ(t.edit.SjisText().size(), 3u);
  EXPECT_EQ(t.edit.Text(), "Aぺ");
}

TEST(FormsEdit, AClickPutsTheCaretNearestThePointer) {
  NameBox t;
  t.edit.SetText("ABCD");
  // Measured in the edit's own font, so the click follows the glyph widths; 59 is the left edge
  // set in NameBox.
  const int widthAB = plat::TextWidth("AB", t.edit.Font);
  t.Post(Down(59 + 3 + widthAB, 100));
  t.Post(Up(59 + 3 + widthAB, 100));
  t.Drain();
  EXPECT_EQ(t.edit.CaretPos(), 2u);
  EXPECT_EQ(t.edit.SelLength(), 0u);
}

}  // namespace
