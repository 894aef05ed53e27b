// One surface for every window: the pictures at their places, the topmost
// on top, and the pointer going to the window it lies over.
#include <gtest/gtest.h>

#include "platform/ui/Compositor.h"
#include "platform/ui/DesktopWindows.h"

namespace plat {
namespace {

// Each test fills windows with one flat colour, hands them to a compositor with Raise, positions
// them with Place, composes, and reads single pixels, so the colour found tells which window won
// there. Top and At are compared with the windows' own addresses, so identity matters and not just
// equal content.
DesktopWindow Window(int w, int h, Color fill) {
  DesktopWindow d;
  d.Image = Bitmap(w, h, fill);
  return d;
}

constexpr Color kRed = 0xFF0000, kBlue = 0x0000FF, kGreen = 0x00FF00;

TEST(Compositor, LaysTheTopmostOverTheOthersAndLeavesTheRestBlack) {
  DesktopWindow main = Window(10, 8, kRed), box = Window(4, 3, kBlue);
  Compositor c;
  c.Resize(12, 10);
  c.Raise(main);
  c.Raise(box);
  c.Place(main, 0, 0);
  c.Place(box, 3, 2);
  c.ComposeAll();
  const Bitmap& p = c.Picture();
  EXPECT_EQ(p.Pixel(0, 0), kRed);
  EXPECT_EQ(p.Pixel(3, 2), kBlue);
  // The box covers x 3 to 6 and y 2 to 4, so this is its last pixel; the next two checks lie one
  // step outside it.
  EXPECT_EQ(p.Pixel(6, 4), kBlue);
  EXPECT_EQ(p.Pixel(7, 4), kRed);
  EXPECT_EQ(p.Pixel(3, 5), kRed);
  EXPECT_EQ(p.Pixel(10, 0), kBlack);  // right of every window
  EXPECT_EQ(p.Pixel(0, 9), kBlack);   // below
}

TEST(Compositor, RaisingAWindowKeepsItsPlaceAndPutsItOnTop) {
  DesktopWindow a = Window(6, 6, kRed), b = Window(6, 6, kBlue);
  Compositor c;
  c.Resize(10, 10);
  c.Raise(a);
  c.Raise(b);
  c.Place(a, 0, 0);
  c.Place(b, 2, 2);
  c.Raise(a);
  c.ComposeAll();
  // Both windows cover (4, 4), so it shows the order; (7, 7) lies in b alone.
  EXPECT_EQ(c.Picture().Pixel(4, 4), kRed);
  EXPECT_EQ(c.Picture().Pixel(7, 7), kBlue);
  EXPECT_EQ(c.Bounds(a), (Rect{0, 0, 6, 6}));
  EXPECT_EQ(c.Top(), &a);
}

TEST(Compositor, AWindowTakenAwayLeavesWhatLayUnderIt) {
  DesktopWindow a = Window(6, 6, kRed), b = Window(2, 2, kBlue);
  Compositor c;
  c.Resize(6, 6);
  c.Raise(a);
  c.Raise(b);
  // Only b is placed: a must cover (1, 1) from where Raise first puts it.
  c.Place(b, 1, 1);
  c.ComposeAll();
  c.Remove(b);
  c.ComposeAll();
  EXPECT_EQ(c.Picture().Pixel(1, 1), kRed);
  EXPECT_EQ(c.Bounds(b), Rect{});
  EXPECT_EQ(c.Top(), &a);
}

TEST(Compositor, ComposingAPartChangesThatPartOnly) {
  DesktopWindow a = Window(8, 8, kRed);
  Compositor c;
  c.Resize(8, 8);
  c.Raise(a);
  c.ComposeAll();
  a.Image.FillRect({0, 0, 8, 8}, kGreen);
  // The last two numbers are exclusive edges, not a size: pixels 2 and 3 are redrawn, while a size
  // of 4 would also turn (4, 4) green.
  c.Compose({2, 2, 4, 4});
  EXPECT_EQ(c.Picture().Pixel(2, 2), kGreen);
  EXPECT_EQ(c.Picture().Pixel(3, 3), kGreen);
  EXPECT_EQ(c.Picture().Pixel(4, 4), kRed);
  EXPECT_EQ(c.Picture().Pixel(1, 1), kRed);
}

TEST(Compositor, ThePointerGoesToTheTopmostWindowUnderItElseToTheTopmost) {
  DesktopWindow main = Window(10, 10, kRed), box = Window(4, 4, kBlue);
  Compositor c;
  c.Resize(10, 10);
  // With no window raised there is no topmost to fall back on, hence null.
  EXPECT_EQ(c.At(1, 1), nullptr);
  c.Raise(main);
  c.Raise(box);
  c.Place(box, 5, 5);
  EXPECT_EQ(c.At(6, 6), &box);
  EXPECT_EQ(c.At(1, 1), &main);
  EXPECT_EQ(c.At(-5, 20), &box);  // over no window: the topmost's
}

}  // namespace
}  // namespace plat
