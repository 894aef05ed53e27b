// The SDL desktop: windows, presenting, events, cursor and text input.
#include "platform/ui/SdlDesktop.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "platform/Sanitizer.h"
#include "platform/Signals.h"
#include "platform/ui/WindowSystem.h"

namespace plat {

namespace {

ShiftState ShiftOf(uint16_t mod) {
  ShiftState s;
  s.Shift = (mod & KMOD_SHIFT) != 0;
  s.Ctrl = (mod & KMOD_CTRL) != 0;
  s.Alt = (mod & KMOD_ALT) != 0;
  return s;
}

// Window pixels to the unscaled client, rounding down also left of zero
// (a captured pointer can leave the window).
int Unscale(int v, int scale) {
  return v >= 0 ? v / scale : -((-v + scale - 1) / scale);
}

// Room left around a window at the default scale: its frame, a panel.
constexpr int kScreenRoom = 64;
constexpr int kMaxScale = 8;

}  // namespace

PicturePlace FitPicture(int windowWidth, int windowHeight, int pictureWidth, int pictureHeight) {
  PicturePlace p;
  if (pictureWidth > 0 && pictureHeight > 0) {
    p.Factor = std::max(1, std::min(windowWidth / pictureWidth, windowHeight / pictureHeight));
  }
  p.Left = (windowWidth - pictureWidth * p.Factor) / 2;
  p.Top = (windowHeight - pictureHeight * p.Factor) / 2;
  return p;
}

int FittingScale(int asked, int width, int height, int usableWidth, int usableHeight) {
  int fits = 1;
  if (width > 0 && height > 0) {
    fits = std::min((usableWidth - kScreenRoom) / width, (usableHeight - kScreenRoom) / height);
  }
  fits = std::clamp(fits, 1, kMaxScale);
  return asked > 0 ? std::min(asked, fits) : fits;
}

SdlDesktop::SdlDesktop(Application& app)
    : app_(app),
      scale_(app.Options().Scale),
      fullScreen_(app.Options().FullScreen),
      shared_(OneSurfaceForAllWindows()) {
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
  // The window's pixels go to the desktop through shared memory, not through
  // a GL texture: on a machine without a graphics card, loading the GL
  // driver (llvmpipe) took most of the start-up.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // A click that brings the window forward also counts, as on the desktop
  // the game was made for; and closing a window is the game's decision.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // Before SDL's start, so that SDL's own handler passes errors on to it and
  // puts it back, not Xlib's fatal one, when it closes the display.
  TolerateGoneWindows();
  IgnoreBrokenPipes();
  // The desktop's message bus keeps what SDL's video start-up makes it
  // allocate until the process ends.
  LeaksIgnored ignored;
  const int failed = SDL_InitSubSystem(SDL_INIT_VIDEO);
  ignored.End();
  if (failed != 0) {
    throw std::runtime_error(std::string("cannot open the display: ") + SDL_GetError());
  }
  HangUpAsTermination();
  // Without a desktop SDL falls back to drawing nowhere, and the game would
  // run on unseen and never end; only tests ask for that on purpose.
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  if ((driver == "offscreen" || driver == "dummy") && (asked == nullptr || *asked == '\0')) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    throw std::runtime_error("cannot open the display: no desktop to show the window on");
  }
  x11_ = driver == "x11";
  systemMenus_ = driver == "windows";
  // The system's own events: on X to hear of a window destroyed from
  // outside, on Windows of the commands chosen in a system menu.
  if (x11_ || systemMenus_) SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = SDL_Rect{0, 0, 1024, 768};
  scale_ = FittingScale(app.Options().Scale, app.Options().FitWidth, app.Options().FitHeight,
                        usable.w, usable.h);
  {
    // Gamepads are welcome but not needed: without them the game plays on.
    LeaksIgnored padsIgnored;
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
  }
  // SDL starts with text input on; the game's keys must not go to an input
  // method until an edit box has the focus.
  SDL_StopTextInput();
}

SdlDesktop::~SdlDesktop() {
  for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad);
  if (SDL_WasInit(SDL_INIT_GAMECONTROLLER)) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  if (icon_) SDL_FreeSurface(icon_);
  const auto destroy = [this](const Native& n) {
    if (n.Texture) SDL_DestroyTexture(n.Texture);
    if (n.Renderer) SDL_DestroyRenderer(n.Renderer);
    DestroyNative(n.Window);
  };
  if (shared_) {
    if (surface_.Window) destroy(surface_);
  } else {
    for (const auto& [w, n] : natives_) destroy(n);
  }
  if (waitCursor_) {
    SDL_SetCursor(SDL_GetDefaultCursor());
    SDL_FreeCursor(waitCursor_);
  }
  // SDL's end destroys the windows left, waiting on the dead connection.
  if (!(x11_ && ConnectionLost())) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void SdlDesktop::DestroyNative(SDL_Window* window) const {
  if (x11_ && ConnectionLost()) return;  // gone with the connection; SDL would wait for ever
  if (x11_) {
    DestroyWindow(window);
  } else {
    SDL_DestroyWindow(window);
  }
}

Rect SdlDesktop::ScreenBounds() const {
  // The shared surface is the screen the forms centre themselves on.
  if (shared_) return {0, 0, app_.Options().FitWidth, app_.Options().FitHeight};
  SDL_Rect r;
  if (SDL_GetDisplayUsableBounds(0, &r) != 0) return {0, 0, 1024, 768};
  return {r.x / scale_, r.y / scale_, (r.x + r.w) / scale_, (r.y + r.h) / scale_};
}

void SdlDesktop::MakeTexture(Native& n, int width, int height) {
  if (n.Texture) SDL_DestroyTexture(n.Texture);
  n.Width = std::max(width, 1);
  n.Height = std::max(height, 1);
  n.Texture = SDL_CreateTexture(n.Renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                n.Width, n.Height);
  if (!n.Texture) throw std::runtime_error(std::string("cannot draw: ") + SDL_GetError());
}

SdlDesktop::Native& SdlDesktop::SharedNative(const Form& first) {
  if (surface_.Window) return surface_;
  const int width = std::max(app_.Options().FitWidth, 1);
  const int height = std::max(app_.Options().FitHeight, 1);
  surface_.Window = SDL_CreateWindow(first.Caption.c_str(), 0, 0, width * scale_, height * scale_,
                                     SDL_WINDOW_BORDERLESS);
  if (!surface_.Window) {
    throw std::runtime_error(std::string("cannot open a window: ") + SDL_GetError());
  }
  surface_.Renderer = SDL_CreateRenderer(surface_.Window, -1, SDL_RENDERER_SOFTWARE);
  if (!surface_.Renderer) surface_.Renderer = SDL_CreateRenderer(surface_.Window, -1, 0);
  if (!surface_.Renderer) throw std::runtime_error(std::string("cannot draw: ") + SDL_GetError());
  MakeTexture(surface_, width, height);
  compositor_.Resize(width, height);
  ApplyIcon(surface_.Window);
  return surface_;
}

SdlDesktop::Native& SdlDesktop::NativeOf(const DesktopWindow& w) {
  return shared_ ? surface_ : natives_[&w];
}

void SdlDesktop::Recompose() {
  // The main window's client lies at the surface's corner; the others keep
  // their places on the screen relative to it.
  int originX = 0, originY = 0;
  for (const auto& [w, n] : natives_) {
    if (w->Host != app_.MainForm()) continue;
    const FrameInsets in = InsetsOf(w->Host->Border);
    originX = w->Host->ScreenLeft() + in.Left;
    originY = w->Host->ScreenTop() + in.Top;
  }
  for (const auto& [w, n] : natives_) {
    const FrameInsets in = InsetsOf(w->Host->Border);
    compositor_.Place(*w, w->Host->ScreenLeft() + in.Left - originX,
                      w->Host->ScreenTop() + in.Top - originY);
  }
  compositor_.ComposeAll();
  const Bitmap& picture = compositor_.Picture();
  SDL_UpdateTexture(surface_.Texture, nullptr, picture.Pixels().data(), picture.Width() * 4);
  Redraw(surface_);
}

void SdlDesktop::Open(DesktopWindow& w) {
  const Form& f = *w.Host;
  // Gone with the connection, as every window is: SDL would crash making it.
  if (x11_ && ConnectionLost()) return;
  if (shared_) {
    natives_[&w] = SharedNative(f);
    compositor_.Raise(w);
    w.ShownCaption = f.Caption;
    if (&f == app_.MainForm()) {
      SDL_SetWindowTitle(surface_.Window, f.Caption.c_str());
      if (fullScreen_) SetFullScreen(true);
    }
    Recompose();
    return;
  }
  const FrameInsets in = InsetsOf(f.Border);
  Uint32 flags = SDL_WINDOW_HIDDEN;
  if (f.Border == BorderStyle::None) flags |= SDL_WINDOW_BORDERLESS;
  Native n;
  n.Window = SDL_CreateWindow(f.Caption.c_str(), (f.ScreenLeft() + in.Left) * scale_,
                              (f.ScreenTop() + in.Top) * scale_, std::max(f.Width(), 1) * scale_,
                              std::max(f.Height(), 1) * scale_, flags);
  if (!n.Window) throw std::runtime_error(std::string("cannot open a window: ") + SDL_GetError());
  if (x11_) {
    SurviveLostConnection(n.Window);
    if (ConnectionLost()) return;  // left to the end of the process
  }
  // A small picture of plain pixels: SDL's own software renderer is enough.
  n.Renderer = SDL_CreateRenderer(n.Window, -1, SDL_RENDERER_SOFTWARE);
  if (!n.Renderer) n.Renderer = SDL_CreateRenderer(n.Window, -1, 0);
  if (!n.Renderer) {
    SDL_DestroyWindow(n.Window);
    throw std::runtime_error(std::string("cannot draw: ") + SDL_GetError());
  }
  MakeTexture(n, f.Width(), f.Height());
  ApplyIcon(n.Window);
  w.ShownCaption = f.Caption;
  if (x11_) NameWindow(n.Window, f.Caption, app_.Options().WindowClass);
  natives_[&w] = n;
  SetSystemMenu(w);
  // Filling the screen as the last run left it, before it is shown.
  if (fullScreen_ && &f == app_.MainForm()) SetFullScreen(true);
  if (x11_) {
    MapWindow(n.Window, &SDL_ShowWindow);
  } else {
    SDL_ShowWindow(n.Window);
  }
  SDL_RaiseWindow(n.Window);
}

void SdlDesktop::Close(DesktopWindow& w) {
  auto it = natives_.find(&w);
  if (it == natives_.end()) return;
  if (shared_) {
    natives_.erase(it);
    compositor_.Remove(w);
    Recompose();
    return;
  }
  Native& n = it->second;
  SDL_DestroyTexture(n.Texture);
  SDL_DestroyRenderer(n.Renderer);
  DestroyNative(n.Window);
  natives_.erase(it);
}

void SdlDesktop::PutWhereTheFormIs(SDL_Window* window, const Form& f) const {
  const FrameInsets in = InsetsOf(f.Border);
  SDL_SetWindowPosition(window, (f.ScreenLeft() + in.Left) * scale_,
                        (f.ScreenTop() + in.Top) * scale_);
  SDL_SetWindowSize(window, std::max(f.Width(), 1) * scale_, std::max(f.Height(), 1) * scale_);
}

void SdlDesktop::Place(DesktopWindow& w) {
  auto it = natives_.find(&w);
  if (it == natives_.end()) return;
  if (shared_) {
    Recompose();
    return;
  }
  Native& n = it->second;
  const Form& f = *w.Host;
  PutWhereTheFormIs(n.Window, f);
  if (n.Width != std::max(f.Width(), 1) || n.Height != std::max(f.Height(), 1)) {
    MakeTexture(n, f.Width(), f.Height());
  }
}

void SdlDesktop::Raise(DesktopWindow& w) {
  auto it = natives_.find(&w);
  if (it == natives_.end()) return;
  if (shared_) {
    compositor_.Raise(w);
    Recompose();
    return;
  }
  if (x11_) {
    MapWindow(it->second.Window, &SDL_RestoreWindow);
  } else {
    SDL_RestoreWindow(it->second.Window);
  }
  SDL_RaiseWindow(it->second.Window);
}

void SdlDesktop::Minimize(DesktopWindow& w) {
  auto it = natives_.find(&w);
  if (it != natives_.end() && !shared_) SDL_MinimizeWindow(it->second.Window);
}

void SdlDesktop::Beep(DesktopWindow& w) {
  auto it = natives_.find(&w);
  if (it != natives_.end() && x11_ && !ConnectionLost()) Bell(it->second.Window);
}

void SdlDesktop::SetTitle(DesktopWindow& w) {
  auto it = natives_.find(&w);
  if (it == natives_.end() || (shared_ && w.Host != app_.MainForm())) return;
  SDL_SetWindowTitle(it->second.Window, w.ShownCaption.c_str());
  if (x11_) NameWindow(it->second.Window, w.ShownCaption, app_.Options().WindowClass);
}

void SdlDesktop::Show(DesktopWindow& w, const Rect& dirty) {
  auto it = natives_.find(&w);
  if (it == natives_.end() || w.Image.Empty()) return;
  if (shared_) {
    const Rect at = compositor_.Bounds(w);
    const Rect d = dirty.Intersect(w.Image.Bounds()).Offset(at.Left, at.Top);
    compositor_.Compose(d);
    const Rect shown = d.Intersect(compositor_.Picture().Bounds());
    if (shown.Empty()) return;
    const Bitmap& picture = compositor_.Picture();
    const SDL_Rect r{shown.Left, shown.Top, shown.Width(), shown.Height()};
    SDL_UpdateTexture(surface_.Texture, &r,
                      &picture.Pixels()[size_t(shown.Top) * picture.Width() + shown.Left],
                      picture.Width() * 4);
    Redraw(surface_);
    return;
  }
  Native& n = it->second;
  if (n.Width != w.Image.Width() || n.Height != w.Image.Height()) {
    MakeTexture(n, w.Image.Width(), w.Image.Height());
    SDL_UpdateTexture(n.Texture, nullptr, w.Image.Pixels().data(), w.Image.Width() * 4);
  } else {
    const Rect d = dirty.Intersect(w.Image.Bounds());
    const SDL_Rect r{d.Left, d.Top, d.Width(), d.Height()};
    const Color* first = &w.Image.Pixels()[size_t(d.Top) * w.Image.Width() + d.Left];
    SDL_UpdateTexture(n.Texture, &r, first, w.Image.Width() * 4);
  }
  Redraw(n);
}

void SdlDesktop::Redraw(Native& n) {
  // The display drivers keep a few bytes of the first present until the
  // process ends.
  LeaksIgnored ignored;
  SDL_SetRenderDrawColor(n.Renderer, 0, 0, 0, 255);
  SDL_RenderClear(n.Renderer);
  const PicturePlace p = PlaceOf(n);
  const SDL_Rect to{p.Left, p.Top, n.Width * p.Factor, n.Height * p.Factor};
  SDL_RenderCopy(n.Renderer, n.Texture, nullptr, &to);
  SDL_RenderPresent(n.Renderer);
}

PicturePlace SdlDesktop::PlaceOf(const Native& n) const {
  if (!n.Full) return PicturePlace{scale_, 0, 0};
  int width = 0, height = 0;
  SDL_GetWindowSize(n.Window, &width, &height);
  return FitPicture(width, height, n.Width, n.Height);
}

SdlDesktop::Native* SdlDesktop::MainNative() {
  if (shared_) return surface_.Window ? &surface_ : nullptr;
  for (auto& [w, n] : natives_) {
    if (w->Host == app_.MainForm()) return &n;
  }
  return nullptr;
}

void SdlDesktop::SetFullScreen(bool on) {
  fullScreen_ = on;
  Native* main = MainNative();
  if (!main || main->Full == on) return;
  Native& n = *main;
  if (WindowManagerRunning(n.Window)) {
    if (SDL_SetWindowFullscreen(n.Window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
      fullScreen_ = n.Full;
      return;
    }
    n.Full = on;
  } else {
    // Nobody would carry the request out: the window itself is laid over
    // the screen, and back where the form says. One a window manager filled
    // before it went leaves SDL's fullscreen first.
    if (SDL_GetWindowFlags(n.Window) & SDL_WINDOW_FULLSCREEN) SDL_SetWindowFullscreen(n.Window, 0);
    // Set first: the moves that follow are not the form's.
    n.Full = on;
    if (on) {
      SDL_Rect screen{};
      SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(n.Window), 0), &screen);
      SDL_SetWindowPosition(n.Window, screen.x, screen.y);
      SDL_SetWindowSize(n.Window, screen.w, screen.h);
    } else {
      PutWhereTheFormIs(n.Window, *app_.MainForm());
    }
  }
  Redraw(n);
}

void SdlDesktop::SetIcon(const Bitmap& icon) {
  if (icon_) SDL_FreeSurface(icon_);
  icon_ = nullptr;
  iconPixels_ = icon.Pixels();
  if (iconPixels_.empty()) return;
  icon_ = SDL_CreateRGBSurfaceWithFormatFrom(iconPixels_.data(), icon.Width(), icon.Height(), 32,
                                             icon.Width() * 4, SDL_PIXELFORMAT_RGB888);
  for (auto& [w, n] : natives_) ApplyIcon(n.Window);
}

void SdlDesktop::ApplyIcon(SDL_Window* window) {
  if (icon_) SDL_SetWindowIcon(window, icon_);
}

bool SdlDesktop::FullScreenKey(const SDL_KeyboardEvent& key) {
  const SDL_Keycode k = key.keysym.sym;
  const bool alt = (key.keysym.mod & KMOD_ALT) != 0;
  const bool toggle =
      (k == SDLK_F11 && (key.keysym.mod & (KMOD_CTRL | KMOD_ALT | KMOD_SHIFT)) == 0) ||
      ((k == SDLK_RETURN || k == SDLK_KP_ENTER) && alt);
  if (!toggle) return false;
  if (key.type == SDL_KEYDOWN && key.repeat == 0) SetFullScreen(!fullScreen_);
  return true;
}

void SdlDesktop::PadEvent(const SDL_Event& ev) {
  if (ev.type == SDL_CONTROLLERDEVICEADDED) {
    if (SDL_GameController* pad = SDL_GameControllerOpen(ev.cdevice.which)) {
      const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
      if (pads_.contains(id)) {
        SDL_GameControllerClose(pad);
      } else {
        pads_[id] = pad;
      }
    }
    return;
  }
  if (ev.type == SDL_CONTROLLERDEVICEREMOVED) {
    const auto it = pads_.find(ev.cdevice.which);
    if (it != pads_.end()) {
      SDL_GameControllerClose(it->second);
      pads_.erase(it);
    }
    return;
  }
  // A button stands for its key, pressed or let go: the game cannot tell
  // them apart. A beat key types its letter, as on the keyboard.
  const int key = PadButtonKey(ev.cbutton.button);
  if (key == 0) return;
  const bool down = ev.type == SDL_CONTROLLERBUTTONDOWN;
  SDL_Window* focus = SDL_GetKeyboardFocus();
  InputEvent e;
  e.Type = down ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp;
  e.WindowId = focus ? IdOf(SDL_GetWindowID(focus)) : 0;
  e.Key = key;
  app_.Loop().Post(e);
  if (!down || textInput_ || key == vk::GamepadMenu) return;
  e.Type = InputEvent::Kind::KeyPress;
  e.Char = uint32_t(key - 'A' + 'a');
  app_.Loop().Post(e);
}

void SdlDesktop::SetBusy(bool busy) {
  if (busy) {
    if (!waitCursor_) waitCursor_ = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_WAIT);
    if (waitCursor_) SDL_SetCursor(waitCursor_);
  } else {
    SDL_SetCursor(SDL_GetDefaultCursor());
  }
  // Let the display server see the new cursor before a long load starts.
  if (!(x11_ && ConnectionLost())) PumpEvents();
}

void SdlDesktop::SetTextInput(bool on, DesktopWindow* w, const Rect& caret) {
  if (on) {
    if (!textInput_ || caret != textRect_) {
      PicturePlace p{scale_, 0, 0};
      Rect at = caret;
      if (const auto it = natives_.find(w); it != natives_.end()) {
        p = PlaceOf(NativeOf(*w));
        if (shared_) at = caret.Offset(compositor_.Bounds(*w).Left, compositor_.Bounds(*w).Top);
      }
      SDL_Rect r{p.Left + at.Left * p.Factor, p.Top + at.Top * p.Factor,
                 std::max(caret.Width(), 1) * p.Factor, caret.Height() * p.Factor};
      SDL_SetTextInputRect(&r);
      PlaceInputMethod(&r);
    }
    if (!textInput_) SDL_StartTextInput();
  } else if (textInput_) {
    SDL_StopTextInput();
    PlaceInputMethod(nullptr);
  }
  textInput_ = on;
  textRect_ = caret;
}

DesktopWindow* SdlDesktop::FindWindow(uint32_t sdlId) {
  SDL_Window* window = SDL_GetWindowFromID(sdlId);
  if (!window) return nullptr;
  // On the shared surface the keyboard is the topmost window's.
  if (shared_) {
    return window == surface_.Window ? const_cast<DesktopWindow*>(compositor_.Top()) : nullptr;
  }
  for (auto& [w, n] : natives_) {
    if (n.Window == window) return const_cast<DesktopWindow*>(w);
  }
  return nullptr;
}

uint32_t SdlDesktop::IdOf(uint32_t sdlId) {
  DesktopWindow* w = FindWindow(sdlId);
  return w ? w->Host->WindowId() : 0;
}

void SdlDesktop::Pump() {
  // The connection killed from outside: every window is gone with it, so the
  // program ends as when its main window is destroyed. SDL is not asked for
  // events any more: it would read the dead connection.
  if (!(x11_ && ConnectionLost())) {
    PumpEvents();
    SDL_Event ev;
    while (SDL_PeepEvents(&ev, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) Translate(ev);
  }
  if (x11_ && ConnectionLost() && !lossPosted_) {
    lossPosted_ = true;
    InputEvent e;
    e.Type = InputEvent::Kind::QuitRequest;
    app_.Loop().Post(e);
  }
}

void SdlDesktop::WaitUntil(TimeUs deadline) {
  const TimeUs left = deadline - app_.Loop().Now();
  if (left <= 0 || SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return;
  WaitForInput(left);
}

void SdlDesktop::Present() {
  app_.PresentAll();
}

void SdlDesktop::WindowEvent(const SDL_WindowEvent& ev) {
  DesktopWindow* w = FindWindow(ev.windowID);
  if (!w) return;
  switch (ev.event) {
    case SDL_WINDOWEVENT_CLOSE: {
      InputEvent e;
      e.Type = InputEvent::Kind::CloseRequest;
      e.WindowId = w->Host->WindowId();
      app_.Loop().Post(e);
      break;
    }
    case SDL_WINDOWEVENT_EXPOSED:
      Redraw(NativeOf(*w));
      break;
    case SDL_WINDOWEVENT_MOVED:
      if (!shared_ && !natives_[w].Full) {
        app_.WindowMoved(*w, Unscale(ev.data1, scale_), Unscale(ev.data2, scale_));
      }
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      Redraw(NativeOf(*w));
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      app_.WindowFocused(*w);
      break;
    default:
      break;
  }
}

// A window destroyed by another program (a desktop tool, a window manager
// gone wrong) cannot come back: losing the main window ends the program as
// the session's end does; another window is closed.
void SdlDesktop::WindowDestroyed(const SDL_SysWMmsg& message) {
  for (const auto& [w, n] : natives_) {
    if (!DestroyedFromOutside(message, n.Window)) continue;
    InputEvent e;
    if (w->Host == app_.MainForm()) {
      e.Type = InputEvent::Kind::QuitRequest;
    } else {
      e.Type = InputEvent::Kind::CloseRequest;
      e.WindowId = w->Host->WindowId();
    }
    app_.Loop().Post(e);
    return;
  }
}

void SdlDesktop::SystemMenuChosen(const SDL_SysWMmsg& message) {
  for (const auto& [w, n] : natives_) {
    const int command = SystemMenuCommand(message, n.Window);
    if (command == 0) continue;
    PostSysCommand(*w, command);
    return;
  }
}

bool SdlDesktop::SetSystemMenu(DesktopWindow& w) {
  auto it = natives_.find(&w);
  if (!systemMenus_ || it == natives_.end() || w.Host->Border == BorderStyle::None) return false;
  return plat::SetSystemMenu(it->second.Window, w.Host->SystemMenu());
}

bool SdlDesktop::OpenSystemMenu(DesktopWindow& w, int x, int y) {
  auto it = natives_.find(&w);
  if (!systemMenus_ || it == natives_.end()) return false;
  const PicturePlace p = PlaceOf(it->second);
  return plat::OpenSystemMenu(it->second.Window, p.Left + x * p.Factor, p.Top + y * p.Factor);
}

void SdlDesktop::EndSystemLoops() {
  plat::EndSystemLoops();
}

void SdlDesktop::PostSysCommand(const DesktopWindow& w, int command) {
  InputEvent e;
  e.Type = InputEvent::Kind::SysCommand;
  e.WindowId = w.Host->WindowId();
  e.Key = command;
  app_.Loop().Post(e);
}

void SdlDesktop::Point(InputEvent& e, uint32_t sdlWindow, int x, int y) {
  e.WindowId = IdOf(sdlWindow);
  PicturePlace p{scale_, 0, 0};
  if (DesktopWindow* w = FindWindow(sdlWindow)) p = PlaceOf(NativeOf(*w));
  e.X = Unscale(x - p.Left, p.Factor);
  e.Y = Unscale(y - p.Top, p.Factor);
  // On the shared surface the pointer is the topmost window's under it.
  if (shared_) {
    if (const DesktopWindow* w = compositor_.At(e.X, e.Y)) {
      const Rect at = compositor_.Bounds(*w);
      e.WindowId = w->Host->WindowId();
      e.X -= at.Left;
      e.Y -= at.Top;
    }
  }
  e.Shift = ShiftOf(uint16_t(SDL_GetModState()));
}

void SdlDesktop::Translate(const SDL_Event& ev) {
  InputEvent e;
  switch (ev.type) {
    case SDL_QUIT:
      e.Type = InputEvent::Kind::QuitRequest;
      break;
    case SDL_WINDOWEVENT:
      WindowEvent(ev.window);
      return;
    case SDL_SYSWMEVENT:
      if (ev.syswm.msg && x11_) WindowDestroyed(*ev.syswm.msg);
      if (ev.syswm.msg && systemMenus_) SystemMenuChosen(*ev.syswm.msg);
      return;
    case SDL_MOUSEMOTION:
      e.Type = InputEvent::Kind::MouseMove;
      Point(e, ev.motion.windowID, ev.motion.x, ev.motion.y);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (ev.button.button == SDL_BUTTON_LEFT) {
        e.Button = MouseButton::Left;
      } else if (ev.button.button == SDL_BUTTON_RIGHT) {
        e.Button = MouseButton::Right;
      } else if (ev.button.button == SDL_BUTTON_MIDDLE) {
        e.Button = MouseButton::Middle;
      } else {
        return;
      }
      e.Type =
          ev.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Kind::MouseDown : InputEvent::Kind::MouseUp;
      Point(e, ev.button.windowID, ev.button.x, ev.button.y);
      break;
    case SDL_MOUSEWHEEL:
      e.Type = InputEvent::Kind::MouseWheel;
      Point(e, ev.wheel.windowID, ev.wheel.mouseX, ev.wheel.mouseY);
      e.Wheel = ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -ev.wheel.y : ev.wheel.y;
      if (e.Wheel == 0) return;
      break;
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      PadEvent(ev);
      return;
    case SDL_KEYDOWN: {
      if (FullScreenKey(ev.key)) return;
      e.WindowId = IdOf(ev.key.windowID);
      e.Shift = ShiftOf(ev.key.keysym.mod);
      e.Key = VirtualKeyOf(ev.key.keysym);
      e.Repeat = ev.key.repeat != 0;
      if (e.Key != 0) {
        e.Type = InputEvent::Kind::KeyDown;
        app_.Loop().Post(e);
      }
      // The character of the key follows its key down, repeats included.
      e.Char = CharacterOf(ev.key.keysym, textInput_);
      if (e.Char == 0) return;
      e.Type = InputEvent::Kind::KeyPress;
      break;
    }
    case SDL_KEYUP:
      if (FullScreenKey(ev.key)) return;
      e.Type = InputEvent::Kind::KeyUp;
      e.WindowId = IdOf(ev.key.windowID);
      e.Shift = ShiftOf(ev.key.keysym.mod);
      e.Key = VirtualKeyOf(ev.key.keysym);
      if (e.Key == 0) return;
      break;
    case SDL_TEXTINPUT:
      e.Type = InputEvent::Kind::TextInput;
      e.WindowId = IdOf(ev.text.windowID);
      e.Text = ev.text.text;
      break;
    case SDL_TEXTEDITING:
      e.Type = InputEvent::Kind::TextEditing;
      e.WindowId = IdOf(ev.edit.windowID);
      e.Text = ev.edit.text;
      break;
    default:
      return;
  }
  app_.Loop().Post(e);
}

}  // namespace plat
