// The splash and about box. The emblem is drawn here in code: a round
// two-coloured pair sign, one colour for each member of a pair.
#include "app/fSplash.h"

#include <cmath>

#include "platform/ui/Application.h"

namespace {

constexpr int kEmblemSize = 32;
constexpr plat::Color kEmblemKey = plat::Rgb(0, 128, 128);  // teal, shown as transparent
constexpr plat::Color kEmblemLeft = plat::Rgb(255, 0, 0);
constexpr plat::Color kEmblemRight = plat::Rgb(0, 0, 255);
constexpr plat::Color kEmblemLeftEye = plat::Rgb(255, 255, 255);
constexpr plat::Color kEmblemRightEye = plat::Rgb(255, 255, 0);

double Distance(double x, double y, double cx, double cy) {
  return std::hypot(x - cx, y - cy);
}

// Tests run from the outside in, and the first match wins: background, black rim, eyes, lobes,
// then the plain halves. The rim covers distances above 14.1 up to 15.3 from the centre.
plat::Color EmblemPixel(double x, double y) {
  constexpr double kCentre = kEmblemSize / 2.0;
  constexpr double kRadius = 14.5;
  constexpr double kLobe = kRadius / 2;
  const double d = Distance(x, y, kCentre, kCentre);
  if (d > kRadius + 0.8) return kEmblemKey;
  if (d > kRadius - 0.4) return plat::kBlack;
  // The lobe centres lie at y 8.75 and 23.25, each lobe half the disc's radius. They bend the
  // border between the halves: the point (12.5, 8.5) is left of the centre but 3.5 from the upper
  // lobe's middle, so it takes the right colour.
  const double upper = Distance(x, y, kCentre, kCentre - kLobe);
  const double lower = Distance(x, y, kCentre, kCentre + kLobe);
  if (upper < 2.2) return kEmblemLeftEye;
  if (lower < 2.2) return kEmblemRightEye;
  if (upper < kLobe) return kEmblemRight;
  if (lower < kLobe) return kEmblemLeft;
  return x < kCentre ? kEmblemLeft : kEmblemRight;
}

}  // namespace

plat::Bitmap EmblemPicture() {
  plat::Bitmap emblem(kEmblemSize, kEmblemSize, kEmblemKey);
  for (int y = 0; y < kEmblemSize; ++y) {
    // The half steps sample each pixel at its middle, which keeps the disc centred on 16.
    for (int x = 0; x < kEmblemSize; ++x) emblem.SetPixel(x, y, EmblemPixel(x + 0.5, y + 0.5));
  }
  return emblem;
}

TFrm_Splash::TFrm_Splash(plat::Application& app)
    : plat::Form(app),
      Panel1(this),
      Image1(&Panel1),
      Label1(&Panel1),
      Label3(&Panel1),
      Btn_Close(this) {
  Caption = kAboutCaption;
  Border = plat::BorderStyle::Dialog;
  Font = plat::FontSpec{12, false, plat::kBlack};
  SetClientSize(273, 124);

  Panel1.SetBounds(0, 0, 273, 89);
  Panel1.Bevel = plat::BevelStyle::Flat;
  Panel1.BackColor = plat::Rgb(192, 192, 192);

  Image1.SetBounds(8, 12, 64, 64);
  Image1.Stretch = true;
  Image1.Transparent = true;
  Image1.SetPicture(EmblemPicture());

  const plat::FontSpec heading{15, true, plat::kBlack};
  for (plat::Label* label : {&Label1, &Label3}) {
    label->Font = heading;
    label->Align = plat::TextAlign::Centre;
    label->Transparent = true;
  }
  Label1.SetBounds(80, 12, 178, 15);
  Label1.SetCaption(kProductName);
  Label3.SetBounds(80, 28, 178, 15);
  Label3.SetCaption(kProductVersion);

  Btn_Close.SetBounds(99, 96, 75, 25);
  Btn_Close.Caption = kCloseCaption;
  Btn_Close.ModalResult = plat::mrOk;

  OnDeactivate = [this] { FormDeactivate(); };
  CentreOnScreen();
}

void TFrm_Splash::FormDeactivate() {
  if (ReleaseOnDeactivate) ReleaseToOwner();
}

void TFrm_Splash::ReleaseToOwner() {
  // Cleared before hiding, so that if Hide deactivates the form, FormDeactivate does not release
  // it a second time.
  ReleaseOnDeactivate = false;
  Hide();
  if (!OnRelease) return;
  // The deadline holds its own copy: freeing the form cannot pull the
  // handler from under itself.
  plat::EventLoop& loop = App().Loop();
  // A deadline of now leaves the call to the event loop, after this method has returned, so the
  // owner can free the form there.
  loop.AddDeadline(loop.Now(), [release = OnRelease] { release(); });
}

std::unique_ptr<TFrm_Splash> ShowSplash(plat::Application& app) {
  auto splash = std::make_unique<TFrm_Splash>(app);
  splash->Border = plat::BorderStyle::None;
  // 89 is the panel's height, so the button row below it is cut off. The constructor centred the
  // taller about box, hence the second centring.
  splash->SetClientSize(273, 89);
  // Set before Show, so even the first loss of activation releases the splash.
  splash->ReleaseOnDeactivate = true;
  splash->Btn_Close.Hide();
  splash->CentreOnScreen();
  splash->Show();
  splash->Repaint();
  return splash;
}

// The box lives on the stack, so ReleaseOnDeactivate must stay false here: losing activation must
// not hand it to an owner to free.
void ShowAboutBox(plat::Application& app) {
  TFrm_Splash about(app);
  about.Border = plat::BorderStyle::Dialog;
  about.CloseBox = false;
  about.SetClientSize(273, 124);
  about.CentreOnScreen();
  about.ShowModal();
}
