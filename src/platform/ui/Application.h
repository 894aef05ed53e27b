// The application object: the loop, the desktop, the forms and their input.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/Clock.h"
#include "platform/EventLoop.h"
#include "platform/Input.h"
#include "platform/ui/DesktopWindows.h"

namespace plat {

class Control;
class Form;
class SdlDesktop;
class WindowMenu;

struct AppOptions {
  bool Headless = false;        // no desktop: frames are composed, nothing shown
  int Scale = 1;                // window drawn N times larger, sharp pixels; 0: as fits
  int FitWidth = 0;             // the main window's client size, which scale 0 fits
  int FitHeight = 0;            //   to the screen
  bool FullScreen = false;      // the main window fills the screen
  bool PaletteDisplay = false;  // every frame presented through the main form's palette
  // Headless only: presents compose nothing; a form's frame and a window's
  // picture are brought up to date when read (for runs that never look).
  bool ComposeWhenRead = false;
  // The desktop's name for the program's windows (their X class).
  std::string WindowClass = "pelmora";
};

class Application {
 public:
  Application(Clock& clock, AppOptions options);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  EventLoop& Loop() { return loop_; }
  const AppOptions& Options() const { return options_; }

  void SetTitle(std::string utf8) { title_ = std::move(utf8); }
  const std::string& Title() const { return title_; }
  void SetHelpFile(std::filesystem::path file) { helpFile_ = std::move(file); }
  // Opens the help viewer at a context number of the help file.
  void ShowHelp(int context);

  // The first form made becomes the main form unless another is named; Run
  // shows it and loops until it closes, then runs every living form's
  // OnDestroy, newest first.
  Form* MainForm() const { return mainForm_; }
  void SetMainForm(Form* f) { mainForm_ = f; }
  void Run();
  void Terminate() { loop_.Quit(); }

  // The scale windows are drawn at: as asked, or less where that does not fit.
  int Scale() const;
  // Whether the main window fills the screen (F11, Alt+Enter).
  bool FullScreen() const;
  // The picture the windows show as their icon.
  void SetIcon(const Bitmap& icon);

  // Whether the desktop draws through a palette (the palette-display switch).
  bool IsPaletteDevice() const { return options_.PaletteDisplay; }

  // Busy cursor while loading; nests.
  void SetBusyCursor(bool busy);
  bool BusyCursor() const { return busyDepth_ > 0; }
  // Ends any composition and turns text input off until an edit box takes
  // the focus again.
  void CloseInputMethod();
  // Whether the desktop's text input (the input method) is on: only while an
  // edit box of the form that takes the keys has the focus.
  bool TextInputOn() const { return textInputOn_; }

  // Presents every form with something invalid (headless: composes only).
  void PresentAll();

  // What a desktop window shows as last presented: the form's frame with
  // any modal boxes and the window menu drawn over it (through the palette
  // on a palette display). Null when the form has no window of its own.
  const Bitmap* WindowPicture(const Form& topLevel) const;
  // The outer rectangle of a modal box in its owner's client area (empty
  // when the form is not shown as a box).
  Rect BoxBounds(const Form& f) const;
  // The help viewer, once opened.
  Form* HelpWindow() const { return help_.get(); }
  // The window menu, while open: the form it belongs to, and its items'
  // rectangles in that form's client area.
  const Form* OpenMenuOwner() const;
  std::vector<Rect> OpenMenuItemRects() const;
  // The desktop's screen in screen coordinates.
  Rect ScreenBounds() const;

  // The newest open box; null when none is open.
  Form* TopModal() const;

  // The desktop's news: a window moved (its client's new top-left on the
  // screen), or took the keyboard.
  void WindowMoved(DesktopWindow& w, int clientLeft, int clientTop);
  void WindowFocused(DesktopWindow& w);

 private:
  // A form tells its application as it comes and goes, shows and hides,
  // moves and takes the focus.
  friend class Form;
  void AddForm(Form* f);
  void RemoveForm(Form* f);
  void PushModal(Form* f);
  void PopModal(Form* f);
  void OpenWindow(Form& host);
  void CloseWindow(Form& host);
  void FormMoved(Form& f);
  void Activate(Form* f);
  void FocusMoved(Control* c);
  void OpenWindowMenu(Form& f, int x, int y, bool byKeyboard);
  void RedrawWindowMenu(Form& f);

  // Places a box over its window; a box that did not choose its place on
  // the screen takes the one it was given.
  void PlaceBox(Form& f);
  // What is drawn over the forms' frames in the windows.
  DesktopWindows::Overlay WindowOverlay() const;
  PalettePtr DisplayPalette();
  bool ComposesWhenRead() const;  // headless with ComposeWhenRead
  void DispatchInput(const InputEvent& e);
  void DispatchMouse(const InputEvent& e, DesktopWindow* w);
  Form* KeyTarget(uint32_t windowId) const;
  void UpdateTextInput();
  void CloseWindowMenu();
  void RunSysCommand(Form& f, int command);
  void DestroyAll();
  // Flashes a box drawn over a window (its frame and caption, or a band
  // along the edge of a box without them) with the desktop's beep, so the
  // player sees why a close request of its owner did nothing; StopFlash
  // ends it.
  void FlashBox(Form& box);
  void FlashStep();
  void StopFlash();

  AppOptions options_;
  EventLoop loop_;
  std::unique_ptr<SdlDesktop> desktop_;  // absent when headless
  DesktopWindows windows_;
  std::string title_;
  std::filesystem::path helpFile_;
  Form* mainForm_ = nullptr;
  std::vector<Form*> forms_;
  std::vector<Form*> modal_;
  std::unique_ptr<WindowMenu> menu_;
  std::unique_ptr<Form> help_;
  Form* active_ = nullptr;
  uint32_t nextSerial_ = 1;
  uint32_t keySerial_ = 0;        // the form that took the last key down
  bool pairedPress_ = false;      // the next event may be that key's character
  Form* closeBoxDown_ = nullptr;  // a box whose close box is held down
  bool closeBoxPressed_ = false;
  bool imeClosed_ = false;
  bool textInputOn_ = false;
  int busyDepth_ = 0;
  // Four flashes, quick enough to read as one signal, long enough to see.
  static constexpr int kFlashSteps = 8;
  static constexpr TimeUs kFlashStep = 100'000;
  Form* flashBox_ = nullptr;  // the box that flashes
  int flashSteps_ = 0;        // changes still to come
  EventLoop::DeadlineId flashTimer_ = 0;
  // The desktop asked the program to end: each box is cancelled in turn,
  // however many come, then the main window closes.
  void ContinueStop();
  void PostStop();
  bool stopPending_ = false;
  bool stopHeld_ = false;  // the top box would not close; its end resumes the stop
  // Cancels the top box may refuse before it is left to close by itself.
  static constexpr int kMaxStopRefusals = 16;
  int stopRefusals_ = 0;
};

}  // namespace plat
