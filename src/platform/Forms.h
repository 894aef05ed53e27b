// Forms and controls: a small retained model of the form library the game
// was designed on. Controls hold their pictures; a change invalidates a
// rectangle; the Application composes what is invalid and presents it.
#pragma once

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
  void SetEnabled(bool e) { enabled_ = e; }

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
  // Keyboard focus (edit boxes and buttons).
  virtual bool CanFocus() const { return false; }
  virtual void KeyDown(int& /*key*/, ShiftState, bool /*repeat*/) {}
  virtual void KeyPress(uint32_t& /*ch*/) {}
  virtual void TextInput(const std::string& /*utf8*/) {}
  virtual void TextEditing(const std::string& /*utf8*/) {}

 protected:
  virtual void PaintSelf(Bitmap& target, int ox, int oy, const Rect& clip);

 private:
  Control* parent_;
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
  std::string Caption;  // UTF-8
  int ModalResult = 0;  // set on the form when clicked, if not 0
  bool CanFocus() const override { return true; }
  void KeyDown(int& key, ShiftState shift, bool repeat) override;
  void KeyPress(uint32_t& ch) override;

 protected:
  void PaintSelf(Bitmap& target, int ox, int oy, const Rect& clip) override;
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

  bool CanFocus() const override { return true; }
  void KeyDown(int& key, ShiftState shift, bool repeat) override;
  void KeyPress(uint32_t& ch) override;
  void TextInput(const std::string& utf8) override;
  void TextEditing(const std::string& utf8) override;

 protected:
  void PaintSelf(Bitmap& target, int ox, int oy, const Rect& clip) override;

 private:
  bool Insert(const std::string& utf8);  // whole characters that fit
  std::string sjis_;
  std::string composition_;  // UTF-8
};

enum class BorderStyle { None, Single, Dialog };

// Modal results.
constexpr int mrNone = 0, mrOk = 1, mrCancel = 2, mrRetry = 4;

// System-menu command numbers of the desktop.
constexpr int SC_SIZE = 61440, SC_MAXIMIZE = 61488, SC_CLOSE = 61536;

struct MenuItem {
  int Command = 0;       // 0 for a separator
  std::string Text;      // UTF-8, "&" marks the accelerator
  bool Checked = false;
  bool Separator = false;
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
  bool KeyPreview = false;
  FontSpec Font;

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
  // ends the application's loop.
  void Close();
  int ModalResult() const { return modalResult_; }
  void SetModalResult(int r) { modalResult_ = r; }

  Control* ActiveControl() const { return activeControl_; }
  void SetActiveControl(Control* c);

  // The palette query of the desktop; the default is no palette.
  virtual PalettePtr GetPalette() { return nullptr; }

  // The composed client area as last presented (tests read it).
  const Bitmap& Frame() const { return frame_; }
  // Composes every invalid part into Frame().
  void Compose();
  bool HasInvalid() const { return !invalid_.Empty(); }
  void AddInvalid(const Rect& r) { invalid_ = invalid_.Union(r); }

  // Input routed to this form by the Application.
  void HandleInput(const InputEvent& e);

 protected:
  void PaintSelf(Bitmap& target, int ox, int oy, const Rect& clip) override;
  bool ClipsChildren() const override { return true; }

 private:
  friend class Application;
  Application& app_;
  int screenLeft_ = 0, screenTop_ = 0;
  bool showing_ = false;
  int modalResult_ = mrNone;
  Control* activeControl_ = nullptr;
  Control* mouseCapture_ = nullptr;
  std::vector<MenuItem> systemMenu_;
  Bitmap frame_;
  Rect invalid_;
};

struct AppOptions {
  bool Headless = false;        // no desktop: frames are composed, nothing shown
  int Scale = 1;                // window drawn N times larger, sharp pixels
  bool PaletteDisplay = false;  // every frame presented through the main form's palette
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

  // The first form made becomes the main form; Run shows it and loops until
  // it closes.
  Form* MainForm() const { return mainForm_; }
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

  // Presents every form with something invalid (headless: composes only).
  void PresentAll();

  // Used by Form; not for the game.
  void AddForm(Form* f);
  void RemoveForm(Form* f);
  void PushModal(Form* f);
  void PopModal(Form* f);
  Form* TopModal() const;
  const std::vector<Form*>& Forms() const { return forms_; }
  void DispatchInput(const InputEvent& e);

 private:
  struct Desktop;  // the SDL side, absent when headless
  Clock& clock_;
  AppOptions options_;
  EventLoop loop_;
  std::unique_ptr<Desktop> desktop_;
  std::string title_;
  std::filesystem::path helpFile_;
  Form* mainForm_ = nullptr;
  std::vector<Form*> forms_;
  std::vector<Form*> modal_;
  int busyDepth_ = 0;
};

// The desktop's warning box, as a form of our own (text, icon, buttons with
// accelerators, Enter and Escape). Returns the modal result of the button
// chosen; closing the box gives mrCancel.
enum class MsgIcon { None, Warning, Information };
enum class MsgButtons { Ok, CancelRetry };
int MessageBox(Application& app, const std::string& textUtf8, const std::string& captionUtf8,
               MsgButtons buttons, MsgIcon icon);

}  // namespace plat
