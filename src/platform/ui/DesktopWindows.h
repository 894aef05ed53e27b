// The desktop windows of the Application: each shows one top-level form,
// with the modal boxes and the window menu drawn over it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/ui/Form.h"

namespace plat {

class SdlDesktop;
class WindowMenu;

// Frame sizes of the desktop of that time, used to turn a form's outer
// place on the screen into its client area and back.
constexpr int kFrameWidth = 3;      // the fixed border on every side
constexpr int kCaptionHeight = 18;  // the caption bar under the top border

struct FrameInsets {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
};
FrameInsets InsetsOf(BorderStyle border);

struct DesktopWindow {
  Form* Host = nullptr;
  Bitmap Image;  // what the window shows, client size
  Rect Dirty;    // parts of Image to rebuild at the next present
  std::string ShownCaption;
  PalettePtr ShownPalette;  // the palette Image was last mapped through
};

class DesktopWindows {
 public:
  // Without a desktop (headless) the windows are pictures only.
  explicit DesktopWindows(SdlDesktop* desktop) : desktop_(desktop) {}
  DesktopWindows(const DesktopWindows&) = delete;
  DesktopWindows& operator=(const DesktopWindows&) = delete;

  // Opens the form's window, or brings it forward.
  void Open(Form& host);
  // Closes the form's window, if it has one; the boxes drawn over it lose
  // their place.
  void Close(const Form& host);
  DesktopWindow* Of(const Form& host) const;
  // The window whose form has this WindowId().
  DesktopWindow* ById(uint32_t windowId) const;
  // The oldest and the newest window still open (null when none is).
  DesktopWindow* First() const;
  DesktopWindow* Last() const;

  // A box is a modal form drawn over another form's window; later boxes lie
  // above earlier ones.
  void AddBox(Form& box, DesktopWindow& window);
  // Takes the box off its window, marking where it was for repainting.
  void RemoveBox(const Form& box);
  // The window a box is drawn over; null when the form is not a box.
  DesktopWindow* BoxWindow(const Form& box) const;
  // The box's outer rectangle and its client area in its window's client
  // area (empty when the form is not a box).
  Rect BoxBounds(const Form& box) const;
  Rect BoxClient(const Form& box) const;
  // The caption's close box of a box, in its window; empty when it has none.
  Rect CloseBoxBounds(const Form& box) const;
  // Places a box inside its window: where it put itself on the screen when
  // Positioned(), otherwise centred. Returns the place it took on the screen
  // (frame included); nothing when the form is not a box.
  std::optional<Rect> PlaceBox(const Form& box);
  void InvalidateBox(const Form& box);

  // What is drawn over the forms' frames.
  struct Overlay {
    const Form* Active = nullptr;        // its box wears the active caption
    const Form* ClosePressed = nullptr;  // its box's close box is held down
    const WindowMenu* Menu = nullptr;
    const Form* Blinked = nullptr;  // its box is in the dark half of a blink
  };
  // Brings a window's picture up to date with its form and boxes (composing
  // what is invalid), maps it through the palette, when there is one, and
  // shows what changed.
  void Present(DesktopWindow& w, const PalettePtr& palette, const Overlay& overlay);
  void PresentAll(const PalettePtr& palette, const Overlay& overlay);

 private:
  struct Box {
    Form* BoxForm = nullptr;
    DesktopWindow* Window = nullptr;
    Rect Outer;
    int ClientX = 0, ClientY = 0;
  };
  const Box* BoxOf(const Form& form) const;
  // Paints the dirty part of a window's picture and shows it on the desktop.
  void Paint(DesktopWindow& w, const Overlay& overlay);

  SdlDesktop* desktop_;
  std::vector<std::unique_ptr<DesktopWindow>> windows_;
  std::vector<Box> boxes_;
};

}  // namespace plat
