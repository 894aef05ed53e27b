// Forms and controls: a small retained model of the form library the game
// was designed on. Controls hold their pictures; a change invalidates a
// rectangle; the Application composes what is invalid and presents it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/EventLoop.h"
#include "platform/Input.h"

namespace plat {

class Application;
class Form;
class SdlDesktop;
class WindowMenu;
struct DesktopWindow;

class Control {
 public:
  // Joins the parent's children; later children lie above earlier ones.
  explicit Control(Control* parent);
  virtual ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  Control* Parent() const { return parent_; }
  Form* GetForm();
  const std::vector<Control*>& Children() const { return children_; }

  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetBounds(int left, int top, int width, int height);
  void SetLeft(int left) { SetBounds(left, top_, width_, height_); }
  void SetTop(int top) { SetBounds(left_, top, width_, height_); }
  // The control's rectangle in its form's client coordinates, and the part
  // of it that the parents leave visible.
  Rect BoundsInForm() const;
  Rect VisibleBoundsInForm() const;

  bool Visible() const { return visible_; }
  void SetVisible(bool v);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool e);

  // Marks the whole control, or a rectangle in control coordinates, for
  // repainting with the next frame (no erase: the control paints over).
  void Invalidate();
  void InvalidateRect(const Rect& r);
  // Invalidates and presents at once, so the change is on screen when the
  // call returns.
  void Repaint();

  // Mouse events in control coordinates. Click: a left button pressed and
  // released on the same control.
  std::function<void(Control& sender, MouseButton, ShiftState, int x, int y)> OnMouseDown;
  std::function<void(Control& sender, MouseButton, ShiftState, int x, int y)> OnMouseUp;
  std::function<void(Control& sender)> OnClick;

  // Paints this control (then its children) with its origin at (ox, oy) of
  // target, touching only pixels inside clip.
  virtual void Paint(Bitmap& target, int ox, int oy, const Rect& clip);
  // Children are clipped to this control (panels and forms).
  virtual bool ClipsChildren() const { return false; }
  // PaintSelf covers every pixel of the control, so what lies under it is
  // not painted where it covers a repaint whole.
  virtual bool Opaque() const { return false; }
  // Keyboard focus (edit boxes and buttons).
  virtual bool CanFocus() const { return false; }
  bool Focused() const;
  virtual void KeyDown(int& /*key*/, ShiftState, bool /*repeat*/) {}
  virtual void KeyPress(uint32_t& /*ch*/) {}
  virtual void TextInput(const std::string& /*utf8*/) {}
  virtual void TextEditing(const std::string& /*utf8*/) {}

  // Pointer input as the form routes it, in control coordinates. The
  // defaults call the handlers above.
  virtual void MouseDown(MouseButton button, ShiftState shift, int x, int y);
  virtual void MouseUp(MouseButton button, ShiftState shift, int x, int y);
  virtual void MouseMove(int /*x*/, int /*y*/) {}
  // Wheel notches, positive away from the user; false passes it to the parent.
  virtual bool MouseWheel(int /*notches*/) { return false; }
  // A completed click (or a button's key or accelerator): calls OnClick.
  virtual void Click();
  // Whether the pointer stops here: controls with mouse handlers and
  // focusable ones; the rest let it through to what lies below.
  virtual bool WantsMouse() const;
  // Typed letters are text here, not accelerators of the form's buttons.
  virtual bool WantsChars() const { return false; }
  // The desktop's text input (input method) is on while this has the focus.
  virtual bool WantsTextInput() const { return false; }
  // The upper-case accelerator letter ("&R" gives 'R'), 0 for none.
  virtual uint32_t Accelerator() const { return 0; }

 protected:
  virtual void PaintSelf(Bitmap& target, int ox, int oy, const Rect& clip);
  virtual void FocusChanged(bool /*focused*/) {}

 private:
  friend class Form;
  void Detach();  // the parent is going away: forget it and the form
  Control* parent_;
  Form* form_;
  std::vector<Control*> children_;
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  bool visible_ = true;
  bool enabled_ = true;
};

class Image : public Control {
 public:
  using Control::Control;
  // Draw into the picture, then Invalidate or InvalidateRect.
  Bitmap& Picture() { return picture_; }
  const Bitmap& Picture() const { return picture_; }
  // Replaces the picture and invalidates the whole control.
  void SetPicture(Bitmap b);
  bool Stretch = false;      // the picture is stretched to the control
  bool Transparent = false;  // the picture's bottom-left colour shows what is under it
  bool Opaque() const override;

 protected:
  void PaintSelf(Bitmap& target, int ox, int oy, const Rect& clip) override;

 private:
  Bitmap picture_;
};

enum class BevelStyle { None, Flat, Raised };

class Panel : public Control {
 public:
  using Control::Control;
  Color BackColor = kWhite;
  BevelStyle Bevel = BevelStyle::None;
  bool ClipsChildren() const override { return true; }
  bool Opaque() const override { return true; }

 protected:
  void PaintSelf(Bitmap& target, int ox, int oy, const Rect& clip) override;
};

enum class TextAlign { Left, Centre };

class Label : public Control {
 public:
  using Control::Control;
  void SetCaption(std::string utf8);
  const std::string& Caption() const { return caption_; }
  FontSpec Font;
  bool Transparent = true;
  Color BackColor = kWhite;
  TextAlign Align = TextAlign::Left;

 protected:
  void PaintSelf(Bitmap& target, int ox, int oy, const Rect& clip) override;

 private:
  std::string caption_;
};

// A plain push button of the desktop of that time. "&" marks the
// accelerator letter; Enter or Space while focused, or the accelerator,
// clicks it.
class Button : public Control {
 public:
  using Control::Control;
  std::string Caption;   // UTF-8
  int ModalResult = 0;   // set on the form when clicked, if not 0
  bool Default = false;  // drawn with the heavy frame of the default button
  bool CanFocus() const override { return true; }
  void KeyDown(int& key, ShiftState shift, bool repeat) override;
  void KeyPress(uint32_t& ch) override;
  void MouseDown(MouseButton button, ShiftState shift, int x, int y) override;
  void MouseUp(MouseButton button, ShiftState shift, int x, int y) override;
  void MouseMove(int x, int y) override;
  void Click() override;
  uint32_t Accelerator() const override;

 protected:
  void PaintSelf(Bitmap& target, int ox, int oy, const Rect& clip) override;
  void FocusChanged(bool focused) override;

 private:
  void SetPressed(bool pressed);
  bool pressed_ = false;   // drawn pushed in
  bool tracking_ = false;  // the left button went down here and is still held
};

// One-line edit box with input-method support: committed text is inserted,
// the composition is shown in place. The text is kept as Shift-JIS bytes so
// the byte limit is the game's own.
class Edit : public Control {
 public:
  using Control::Control;
  std::string Text() const;  // UTF-8
  void SetText(const std::string& utf8);
  const std::string& SjisText() const { return sjis_; }
  int MaxLength = 0;  // in Shift-JIS bytes; 0 means no limit
  FontSpec Font;
  // Before a character is inserted; set ch to 0 to swallow it.
  std::function<void(Control& sender, uint32_t& ch)> OnKeyPress;

  // The caret and the selection, as byte offsets into SjisText() on
  // character boundaries.
  size_t CaretPos() const { return caret_; }
  size_t SelStart() const { return std::min(anchor_, caret_); }
  size_t SelLength() const { return anchor_ > caret_ ? anchor_ - caret_ : caret_ - anchor_; }
  void SelectAll();
  const std::string& Composition() const { return composition_; }

  bool CanFocus() const override { return true; }
  bool WantsChars() const override { return true; }
  bool WantsTextInput() const override { return true; }
  void KeyDown(int& key, ShiftState shift, bool repeat) override;
  void KeyPress(uint32_t& ch) override;
  void TextInput(const std::string& utf8) override;
  void TextEditing(const std::string& utf8) override;
  void MouseDown(MouseButton button, ShiftState shift, int x, int y) override;
  void MouseMove(int x, int y) override;
  void MouseUp(MouseButton button, ShiftState shift, int x, int y) override;
  // Where the input method's window should appear, in form coordinates.
  Rect CaretRectInForm() const;

 protected:
  void PaintSelf(Bitmap& target, int ox, int oy, const Rect& clip) override;
  void FocusChanged(bool focused) override;

 private:
  bool Insert(const std::string& utf8);  // whole characters that fit
  void DeleteSelection();
  void MoveCaret(size_t to, bool extend);
  size_t OffsetAt(int x) const;  // the character boundary nearest to x
  int XOf(size_t offset) const;  // from the text's left edge
  std::string sjis_;
  std::string composition_;  // UTF-8
  size_t caret_ = 0, anchor_ = 0;
  int scroll_ = 0;  // pixels of text hidden on the left
  bool selecting_ = false;
};

enum class BorderStyle { None, Single, Dialog };

// Modal results.
constexpr int mrNone = 0, mrOk = 1, mrCancel = 2, mrRetry = 4;

// System-menu command numbers of the desktop.
constexpr int SC_SIZE = 61440, SC_MOVE = 61456, SC_MINIMIZE = 61472, SC_MAXIMIZE = 61488,
              SC_CLOSE = 61536, SC_RESTORE = 61728;

struct MenuItem {
  int Command = 0;   // 0 for a separator
  std::string Text;  // UTF-8, "&" marks the accelerator
  bool Checked = false;
  bool Separator = false;
  bool Enabled = true;   // greyed and not choosable when false
  std::string Shortcut;  // shown right-aligned ("Alt+F4")
};

// A form is a window of its own (the main window, the splash, the help
// viewer) or, when shown modally, a box drawn over its owner's window and
// centred where it places itself.
class Form : public Control {
 public:
  explicit Form(Application& app);
  ~Form() override;

  Application& App() { return app_; }

  std::string Caption;  // UTF-8
  BorderStyle Border = BorderStyle::Single;
  bool CloseBox = true;  // the caption's close box (boxes drawn over a window)
  bool KeyPreview = false;
  FontSpec Font;
  Color BackColor = 0xC0C0C0;

  // The desktop window this form's input comes from: 0 for the main form.
  uint32_t WindowId() const;

  // Client area size; Width() and Height() are the client size too.
  void SetClientSize(int width, int height);
  // Outer place and size on the desktop (frame included).
  int ScreenLeft() const { return screenLeft_; }
  int ScreenTop() const { return screenTop_; }
  void SetScreenPos(int left, int top);
  int OuterWidth() const;
  int OuterHeight() const;
  void CentreOnScreen();

  // Events.
  std::function<void()> OnShow, OnActivate, OnDeactivate, OnDestroy;
  std::function<void(bool& canClose)> OnCloseQuery;
  std::function<void(int& key, ShiftState shift, bool repeat)> OnKeyDown;
  std::function<void(uint32_t& ch)> OnKeyPress;
  // A command of the window menu, before the default handling (SC_CLOSE
  // closes the form).
  std::function<void(int command)> OnSysCommand;

  // The window menu: opened by a right click outside controls that take
  // mouse events, Shift+F10 or Alt+Space.
  std::vector<MenuItem>& SystemMenu() { return systemMenu_; }
  void RedrawMenu();

  bool Showing() const { return showing_; }
  void Show();  // as a window of its own, without a modal loop
  void Hide();
  // Runs a nested loop until ModalResult() is set or the form closes;
  // returns the result. Timers keep running; other forms take no input.
  int ShowModal();
  // Asks OnCloseQuery; when allowed hides the form and, for the main form,
  // ends the application's loop. A modal form ends its loop with mrCancel.
  void Close();
  // Hides the form and deletes it once the current event has been handled.
  // Only for forms made with new and owned by nobody else.
  void Release();
  int ModalResult() const { return modalResult_; }
  void SetModalResult(int r) { modalResult_ = r; }

  Control* ActiveControl() const { return activeControl_; }
  void SetActiveControl(Control* c);

  // The palette query of the desktop; the default is no palette.
  virtual PalettePtr GetPalette() { return nullptr; }

  // The composed client area as last presented (tests read it).
  const Bitmap& Frame() const;
  // Composes every invalid part into Frame().
  void Compose();
  bool HasInvalid() const { return !invalid_.empty(); }
  void AddInvalid(const Rect& r);

  // Input routed to this form by the Application, in client coordinates.
  void HandleInput(const InputEvent& e);

  // The control the pointer would reach at (x, y), or null.
  Control* ControlAt(int x, int y);

 protected:
  void PaintSelf(Bitmap& target, int ox, int oy, const Rect& clip) override;
  bool ClipsChildren() const override { return true; }

 private:
  friend class Application;
  friend class Control;
  void HandleMouse(const InputEvent& e);
  void HandleKeyDown(const InputEvent& e);
  void HandleChar(uint32_t ch);
  void HandleText(const InputEvent& e);
  bool ClickAccelerator(uint32_t letter);
  void FocusNext(bool forward);
  void FocusFirst();
  void ForgetControl(Control* c);  // a control is going away
  void FinishHide();

  Application& app_;
  uint32_t serial_ = 0;
  int screenLeft_ = 0, screenTop_ = 0;
  bool positioned_ = false;  // placed by SetScreenPos (or centred once)
  bool showing_ = false;
  bool modal_ = false;
  bool released_ = false;
  bool destroyed_ = false;  // OnDestroy has run
  int modalResult_ = mrNone;
  Control* activeControl_ = nullptr;
  Control* mouseCapture_ = nullptr;
  MouseButton captureButton_ = MouseButton::Left;
  Control* clickCandidate_ = nullptr;  // where the left button went down
  bool rightDownOnNothing_ = false;
  std::vector<MenuItem> systemMenu_;
  Bitmap frame_;
  // Kept as a few rectangles, not their bounding box: a gauge cell and a
  // view far apart repaint two small areas, not most of the window.
  std::vector<Rect> invalid_;
  Rect composed_;  // composed since the window last showed it
  // A modal box drawn over another form's window: its outer rectangle and
  // client origin there.
  DesktopWindow* host_ = nullptr;
  Rect box_;
  int boxClientX_ = 0, boxClientY_ = 0;
};

struct AppOptions {
  bool Headless = false;        // no desktop: frames are composed, nothing shown
  int Scale = 1;                // window drawn N times larger, sharp pixels
  bool PaletteDisplay = false;  // every frame presented through the main form's palette
  // Headless only: presents compose nothing; a form's frame and a window's
  // picture are brought up to date when read (for runs that never look).
  bool ComposeWhenRead = false;
};

// The application object: the loop, the desktop, the forms and their input.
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

  // Used by Form; not for the game.
  void AddForm(Form* f);
  void RemoveForm(Form* f);
  void PushModal(Form* f);
  void PopModal(Form* f);
  Form* TopModal() const;
  const std::vector<Form*>& Forms() const { return forms_; }
  void DispatchInput(const InputEvent& e);

 private:
  friend class Form;
  friend class SdlDesktop;
  friend class WindowMenu;
  // Desktop windows (Screen.cpp).
  DesktopWindow* OpenWindow(Form& host);
  void CloseWindow(Form& host);
  DesktopWindow* WindowOf(const Form& host) const;
  DesktopWindow* WindowById(uint32_t id) const;
  void PlaceBox(Form& f);
  void InvalidateBox(Form& f);
  void FormMoved(Form& f);
  void PresentWindow(DesktopWindow& w);
  // Paints the dirty part of a window's picture and shows it on the desktop.
  void PaintWindow(DesktopWindow& w);
  bool ComposesWhenRead() const;  // headless with ComposeWhenRead
  // The desktop's news: a window moved (its client's new top-left), or
  // took the keyboard.
  void WindowMoved(DesktopWindow& w, int clientLeft, int clientTop);
  void WindowFocused(DesktopWindow& w);
  void DispatchMouse(const InputEvent& e, DesktopWindow* w);
  // Activation and focus.
  void Activate(Form* f);
  Form* KeyTarget(uint32_t windowId) const;
  void UpdateTextInput();
  void FocusMoved(Control* c);
  // The window menu (WindowMenu.cpp).
  void OpenWindowMenu(Form& f, int x, int y, bool byKeyboard);
  void RedrawWindowMenu(Form& f);
  void CloseWindowMenu();
  void RunSysCommand(Form& f, int command);
  void DestroyAll();

  Clock& clock_;
  AppOptions options_;
  EventLoop loop_;
  std::unique_ptr<SdlDesktop> desktop_;  // absent when headless
  std::string title_;
  std::filesystem::path helpFile_;
  Form* mainForm_ = nullptr;
  std::vector<Form*> forms_;
  std::vector<Form*> modal_;
  std::vector<std::unique_ptr<DesktopWindow>> windows_;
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
  // Boxes cancelled so far because the desktop asked the program to end.
  static constexpr int kMaxQuitRounds = 16;
  int quitRounds_ = 0;
};

// The desktop's warning box, as a form of our own (text, icon, buttons with
// accelerators, Enter and Escape). Returns the modal result of the button
// chosen; closing the box gives mrCancel.
enum class MsgIcon { None, Warning, Information };
enum class MsgButtons { Ok, CancelRetry };
int MessageBox(Application& app, const std::string& textUtf8, const std::string& captionUtf8,
               MsgButtons buttons, MsgIcon icon);

}  // namespace plat
