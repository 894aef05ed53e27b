// The SDL side of the Application: a window per top-level form, frames
// presented through a streaming texture, SDL's events turned into the
// layer's input, the busy cursor and the input method.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <map>
#include <vector>

#include "platform/EventLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/DesktopWindows.h"

namespace plat {

// Where a picture lies in a window: scaled by a whole factor, at an offset.
struct PicturePlace {
  int Factor = 1;
  int Left = 0, Top = 0;
};
// The picture centred in a window of the given size at the largest whole
// factor that fits (at least 1).
PicturePlace FitPicture(int windowWidth, int windowHeight, int pictureWidth, int pictureHeight);
// The scale to draw at: `asked` (0: as large as fits), never more than the
// largest whole number at which a window of the given size fits the usable
// screen with room to spare, and at least 1.
int FittingScale(int asked, int width, int height, int usableWidth, int usableHeight);
// The virtual key a gamepad button stands for (0: none).
int PadButtonKey(int button);

class SdlDesktop final : public EventSource {
 public:
  // Throws std::runtime_error when the video system cannot start.
  explicit SdlDesktop(Application& app);
  ~SdlDesktop() override;
  SdlDesktop(const SdlDesktop&) = delete;
  SdlDesktop& operator=(const SdlDesktop&) = delete;

  void Pump() override;
  void WaitUntil(TimeUs deadline) override;
  void Present() override;

  void Open(DesktopWindow& w);
  void Close(DesktopWindow& w);
  // Moves and sizes the window to its form's place and client size.
  void Place(DesktopWindow& w);
  void Raise(DesktopWindow& w);
  void Minimize(DesktopWindow& w);
  // The desktop's warning sound, where it has one (X's bell).
  void Beep(DesktopWindow& w);
  void SetTitle(DesktopWindow& w);
  // The window's own system menu, where the window system gives one, takes
  // the form's items; false where it gives none.
  bool SetSystemMenu(DesktopWindow& w);
  // Opens that menu at (x, y) of the form's client area; false where there
  // is none. A command of the form's own chosen there comes as input.
  bool OpenSystemMenu(DesktopWindow& w, int x, int y);
  // Closes the system's menu and ends a move of a window by its caption,
  // where the system runs them in loops of its own.
  void EndSystemLoops();
  // Uploads the dirty part of the window's picture and presents it.
  void Show(DesktopWindow& w, const Rect& dirty);

  // The scale the windows are drawn at: the one asked for, or the largest
  // that fits the screen, never more than fits.
  int Scale() const { return scale_; }
  // The main window filling the screen, its picture scaled by the largest
  // whole number that fits and centred on black.
  bool FullScreen() const { return fullScreen_; }
  void SetFullScreen(bool on);
  // The picture every window shows as its icon.
  void SetIcon(const Bitmap& icon);

  void SetBusy(bool busy);
  // Text input on or off; the input method's window goes by the caret.
  void SetTextInput(bool on, DesktopWindow* w, const Rect& caretInWindow);
  Rect ScreenBounds() const;  // in unscaled pixels

 private:
  struct Native {
    SDL_Window* Window = nullptr;
    SDL_Renderer* Renderer = nullptr;
    SDL_Texture* Texture = nullptr;
    int Width = 0, Height = 0;  // the texture, unscaled
    bool Full = false;          // filling the screen
  };
  // Where the picture lies in the window's pixels.
  PicturePlace PlaceOf(const Native& n) const;
  // The main window's native, if it is open (the shared surface's, when
  // every window shares one).
  Native* MainNative();
  // One surface for all windows: the native every window draws into, made
  // at the first window's opening.
  Native& SharedNative(const Form& first);
  // Where each window's client lies on the shared surface, composed anew
  // and shown.
  void Recompose();
  // The window's place and size, scaled, from its form.
  void PutWhereTheFormIs(SDL_Window* window, const Form& f) const;
  // F11 and Alt+Enter; true when the key was one of them.
  bool FullScreenKey(const SDL_KeyboardEvent& key);
  // A gamepad plugged in or out, or one of its buttons.
  void PadEvent(const SDL_Event& ev);
  void ApplyIcon(SDL_Window* window);
  void Translate(const SDL_Event& ev);
  // The pointer's window, place (unscaled) and modifier keys.
  void Point(InputEvent& e, uint32_t sdlWindow, int x, int y);
  void WindowEvent(const SDL_WindowEvent& ev);
  void WindowDestroyed(const SDL_SysWMmsg& message);
  void SystemMenuChosen(const SDL_SysWMmsg& message);
  void PostSysCommand(const DesktopWindow& w, int command);
  void DestroyNative(SDL_Window* window) const;
  DesktopWindow* FindWindow(uint32_t sdlId);
  uint32_t IdOf(uint32_t sdlId);
  void Redraw(Native& n);
  void MakeTexture(Native& n, int width, int height);
  // The SDL window's and its picture's native (the shared one's when every
  // window shares one).
  Native& NativeOf(const DesktopWindow& w);

  Application& app_;
  int scale_;
  bool fullScreen_;
  std::vector<Color> iconPixels_;
  SDL_Surface* icon_ = nullptr;
  std::map<SDL_JoystickID, SDL_GameController*> pads_;
  std::map<const DesktopWindow*, Native> natives_;
  bool x11_ = false;          // the desktop is an X server
  bool systemMenus_ = false;  // the windows have system menus of their own
  bool lossPosted_ = false;   // the end of a lost X connection is on its way
  SDL_Cursor* waitCursor_ = nullptr;
  bool textInput_ = false;
  Rect textRect_;
  bool shared_ = false;  // every window drawn into one surface
  Native surface_;       // that surface
  Compositor compositor_;
};

// SDL's keys as the desktop's virtual-key codes (0 for keys the game has no
// name for), and the character a key down types while text input is off
// (0 for none).
int VirtualKeyOf(const SDL_Keysym& key);
uint32_t CharacterOf(const SDL_Keysym& key, bool textInputOn);

}  // namespace plat
