// The skinned dialog base: wood cut from the atlas, a raised outer edge, a
// sunken message area and a two-faced image button, answered with the
// mouse or Enter.
#include "dialogs/fMsgBase.h"

#include <algorithm>
#include <optional>

#include "dialogs/AtlasRegions.h"
#include "platform/ColorMask.h"
#include "platform/Text.h"

namespace {

// The button panel's bottom lies this far above the client's bottom.
constexpr int kButtonBottomMargin = 48;
// The sunken message area is inset this far from the client's edges.
constexpr int kInset = 8;

// White draws the lit edges in Merge mode and black the shaded ones in Copy mode; which sides get
// which pen decides whether a frame looks raised or sunken.
constexpr plat::Color kWhitePen = plat::kWhite;
constexpr plat::Color kBlackPen = plat::kBlack;

// The bounding box of the non-white pixels, empty when there are none.
plat::Rect InkBounds(const plat::Bitmap& picture) {
  // The box starts inside out, so the first ink pixel sets all four sides. Right and Bottom are
  // exclusive: a lone pixel at (3, 5) gives {3, 5, 4, 6}, one wide and one high.
  plat::Rect r{picture.Width(), picture.Height(), 0, 0};
  for (int y = 0; y < picture.Height(); ++y) {
    for (int x = 0; x < picture.Width(); ++x) {
      if (picture.Pixel(x, y) == plat::kWhite) continue;
      r.Left = std::min(r.Left, x);
      r.Top = std::min(r.Top, y);
      r.Right = std::max(r.Right, x + 1);
      r.Bottom = std::max(r.Bottom, y + 1);
    }
  }
  return r.Empty() ? plat::Rect{} : r;
}

// The largest regular rendering whose ink fits width x height.
std::optional<plat::Bitmap> FittedSprite(std::string_view utf8, int width, int height) {
  // Sizes go downward, so the first fit is the largest. The search starts above the wanted height
  // because the ink is usually lower than the font size: a height of 23 tries 34 first.
  for (int size = height + height / 2; size >= 6; --size) {
    const plat::Bitmap sprite = plat::RenderTextSprite(utf8, plat::FontSpec{size, false});
    const plat::Rect ink = InkBounds(sprite);
    // Text that leaves no ink, such as a blank string, gives up here instead of trying every size.
    if (ink.Empty()) return std::nullopt;
    // One column is added when the upright strokes are thickened.
    if (ink.Width() + 1 <= width && ink.Height() <= height) {
      plat::Bitmap cut(ink.Width() + 1, ink.Height());
      cut.Blt(0, 0, ink.Width(), ink.Height(), sprite, ink.Left, ink.Top);
      // ANDing a second copy one pixel to the right thickens upright strokes, while level ones
      // only grow a pixel longer. The plain copy must come first, since it would overwrite this
      // one.
      cut.Blt(1, 0, ink.Width(), ink.Height(), sprite, ink.Left, ink.Top, plat::Rop::SrcAnd);
      return cut;
    }
  }
  return std::nullopt;
}

}  // namespace

plat::Bitmap DrawLettering(std::string_view utf8, int width, int height, plat::Color ink,
                           LetteringWeight weight) {
  plat::Bitmap picture(width, height);
  // One pixel is kept free on each side: a 217x25 picture leaves 215x23 for the ink.
  const int innerWidth = width - 2, innerHeight = height - 2;
  if (innerWidth <= 0 || innerHeight <= 0) return picture;
  plat::Bitmap mask(width, height);
  if (weight == LetteringWeight::Heavy) {
    // Drawn large and squeezed: shrinking ANDs the ink together, which keeps
    // every stroke and makes them heavier.
    const plat::Bitmap sprite = plat::RenderTextSprite(utf8, plat::FontSpec{4 * height, true});
    const plat::Rect inkBox = InkBounds(sprite);
    if (inkBox.Empty()) return picture;
    // Only the ink box is stretched, so the font's own blank margins take no room. Width and
    // height scale separately, so the proportions may change.
    mask.StretchBlt(1, 1, innerWidth, innerHeight, sprite, inkBox.Left, inkBox.Top, inkBox.Width(),
                    inkBox.Height());
  } else {
    const std::optional<plat::Bitmap> sprite = FittedSprite(utf8, innerWidth, innerHeight);
    if (!sprite) return picture;
    // When the spare space is odd, the extra pixel goes to the right or the bottom.
    mask.Draw(1 + (innerWidth - sprite->Width()) / 2, 1 + (innerHeight - sprite->Height()) / 2,
              *sprite);
  }
  // Both weights draw only a mask; the ink colour comes in here. The early returns above leave the
  // picture without lettering.
  plat::ColorMaskBlt(picture, 0, 0, width, height, mask, 0, 0, ink);
  return picture;
}

// Handlers and empty pictures are set up here, but the drawing waits for FormShow: a derived
// dialog's members and its PaintMessage are not available while this constructor runs.
TFrm_MessageBox::TFrm_MessageBox(plat::Application& app, TDialogContext context, int clientWidth,
                                 int clientHeight)
    : plat::Form(app),
      Img_Back(this),
      Pnl_Button(this),
      Img_Button(&Pnl_Button),
      Context(std::move(context)) {
  Border = plat::BorderStyle::None;
  CloseBox = false;
  // The form handles Enter itself through this; a dialog with an edit box turns it off and must
  // answer Enter from the box.
  KeyPreview = true;
  Font = plat::FontSpec{12, false, plat::kBlack};
  SetClientSize(clientWidth, clientHeight);
  Img_Back.SetBounds(0, 0, clientWidth, clientHeight);
  Pnl_Button.Bevel = plat::BevelStyle::None;
  Pnl_Button.SetBounds(0, 0, kButtonFaceWidth, kButtonFaceHeight);
  Img_Button.SetBounds(kButtonUpLeft, 0, 2 * kButtonFaceWidth, kButtonFaceHeight);

  // The handlers hold this object's address, so the dialog must stay where it was built.
  OnShow = [this] { FormShow(); };
  OnKeyDown = [this](int& key, plat::ShiftState shift, bool repeat) {
    FormKeyDown(key, shift, repeat);
  };
  OnKeyPress = [this](uint32_t& ch) { FormKeyPress(ch); };
  Img_Button.OnMouseDown = [this](plat::Control& s, plat::MouseButton b, plat::ShiftState sh, int x,
                                  int y) { Img_ButtonMouseDown(s, b, sh, x, y); };
  Img_Button.OnMouseUp = [this](plat::Control& s, plat::MouseButton b, plat::ShiftState sh, int x,
                                int y) { Img_ButtonMouseUp(s, b, sh, x, y); };
  Img_Button.OnClick = [this](plat::Control& s) { Img_ButtonClick(s); };
  FormCreate();
}

TFrm_MessageBox::~TFrm_MessageBox() = default;

plat::PalettePtr TFrm_MessageBox::GetPalette() {
  return Context.Palette ? Context.Palette() : nullptr;
}

void TFrm_MessageBox::ApplyPalette(plat::Bitmap& picture) {
  picture.SetPalette(GetPalette());
}

void TFrm_MessageBox::FormCreate() {
  Pnl_Button.SetLeft((Width() - kButtonFaceWidth) / 2);
  // In a client 133 high the panel's top is at 85; its 40 rows end at 125, leaving 8 below.
  Pnl_Button.SetTop(Height() - kButtonBottomMargin);
  plat::Bitmap scratch(Img_Back.Width(), Img_Back.Height());
  ApplyPalette(scratch);
  Img_Back.SetPicture(scratch);
  // The scratch bitmap is reused at the size of both faces side by side.
  scratch.SetSize(2 * kButtonFaceWidth, kButtonFaceHeight);
  Img_Button.SetPicture(std::move(scratch));
}

// Redraws everything at each showing. The order matters: the skin first, then the edges, then the
// button faces cut from that result, and the lettering last.
void TFrm_MessageBox::FormShow() {
  if (Context.MainForm) {
    const plat::Form& main = *Context.MainForm;
    SetScreenPos(main.ScreenLeft() + (main.OuterWidth() - OuterWidth()) / 2,
                 main.ScreenTop() + (main.OuterHeight() - OuterHeight()) / 2);
  }
  // Every showing starts on the up face.
  Img_Button.SetLeft(kButtonUpLeft);

  plat::Bitmap& back = Img_Back.Picture();
  const int w = back.Width(), h = back.Height();
  const int t = Pnl_Button.Top();
  const int cw = Width();
  if (Context.Atlas)
    back.Blt(0, 0, w, h, *Context.Atlas, atlas::kMessageBoxSkin.Left, atlas::kMessageBoxSkin.Top);

  // Raised outer edge.
  back.SetPen(kWhitePen, plat::PenMode::Merge);
  back.MoveTo(0, h - 1);
  back.LineTo(0, 0);
  back.LineTo(w - 1, 0);
  back.SetPen(kBlackPen, plat::PenMode::Copy);
  // The pen goes on from the top right corner, so the right and bottom sides are the shaded ones.
  back.LineTo(w - 1, h - 1);
  back.LineTo(0, h - 1);

  // Sunken message area.
  back.MoveTo(kInset, t - kInset);
  // The black pen is still set, so left and top are dark here, the reverse of the outer edge. With
  // the panel at 85 the area runs from (8, 8) to (252, 77).
  back.LineTo(kInset, kInset);
  back.LineTo(cw - kInset, kInset);
  back.SetPen(kWhitePen, plat::PenMode::Merge);
  back.LineTo(cw - kInset, t - kInset);
  back.LineTo(kInset, t - kInset);

  // Both faces start as the wood under the button, each in a sunken groove.
  plat::Bitmap& button = Img_Button.Picture();
  const int pl = Pnl_Button.Left();
  // Copied from the panel's own position, so the grain runs on from the background into the
  // button.
  button.Blt(0, 0, kButtonFaceWidth, kButtonFaceHeight, back, pl, t);
  button.Blt(kButtonFaceWidth, 0, kButtonFaceWidth, kButtonFaceHeight, back, pl, t);
  for (const int x0 : {0, kButtonFaceWidth}) {
    button.SetPen(kBlackPen, plat::PenMode::Copy);
    button.MoveTo(x0, 39);
    button.LineTo(x0, 0);
    button.LineTo(x0 + 99, 0);
    button.SetPen(kWhitePen, plat::PenMode::Merge);
    button.LineTo(x0 + 99, 39);
    button.LineTo(x0, 39);
  }

  // The up face stands raised in its groove.
  button.MoveTo(1, 38);
  // The white pen is left over from the groove loop; this frame lies one pixel inside the groove.
  button.LineTo(1, 1);
  button.LineTo(99, 1);
  button.SetPen(kBlackPen, plat::PenMode::Copy);
  button.LineTo(99, 38);
  button.LineTo(1, 38);

  // The pressed face: a double black frame.
  button.Rectangle({101, 1, 200, 39}, std::nullopt);
  button.Rectangle({102, 2, 199, 38}, std::nullopt);

  // Captions are ANDed into the faces, so these must be finished by now. The pictures were drawn
  // on directly, hence the repaint requests that follow.
  PaintMessage();
  Img_Back.Invalidate();
  Img_Button.Invalidate();
}

void TFrm_MessageBox::PutButtonCaption(const plat::Bitmap& src, int srcX, int srcY, int width,
                                       int height, int x, int y) {
  plat::Bitmap& button = Img_Button.Picture();
  // SrcAnd leaves the wood visible where the caption is white. A caption at (26, 7) lands there on
  // the up face and at (127, 8) in the picture for the pressed one.
  button.Blt(x, y, width, height, src, srcX, srcY, plat::Rop::SrcAnd);
  button.Blt(kButtonFaceWidth + x + 1, y + 1, width, height, src, srcX, srcY, plat::Rop::SrcAnd);
}

void TFrm_MessageBox::FormKeyDown(int& key, plat::ShiftState, bool) {
  // Enter going down only shows the pressed face; the answer follows in FormKeyPress.
  if (key == plat::vk::Return) Img_Button.SetLeft(kButtonPressedLeft);
}

void TFrm_MessageBox::FormKeyPress(uint32_t& ch) {
  if (ch != '\r') return;
  Img_Button.SetLeft(kButtonUpLeft);
  // Enter takes the same path as a mouse click, so both give the same result.
  Img_ButtonClick(Img_Button);
}

void TFrm_MessageBox::Img_ButtonMouseDown(plat::Control&, plat::MouseButton, plat::ShiftState, int,
                                          int) {
  Img_Button.SetLeft(kButtonPressedLeft);
}

void TFrm_MessageBox::Img_ButtonMouseUp(plat::Control&, plat::MouseButton, plat::ShiftState, int,
                                        int) {
  // Only the face changes here; the answer is left to OnClick.
  Img_Button.SetLeft(kButtonUpLeft);
}

void TFrm_MessageBox::Img_ButtonClick(plat::Control&) {
  // Answered() tests for this value.
  SetModalResult(plat::mrOk);
}
