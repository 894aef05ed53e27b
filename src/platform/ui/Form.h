// Forms: the windows of the form library and the modal boxes drawn over
// them, with their modal results and window menus.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/Input.h"
#include "platform/ui/Control.h"

namespace plat {

class Application;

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
  // Whether the form chose its place (SetScreenPos, or centred once) rather
  // than staying where its window or box was put.
  bool Positioned() const { return positioned_; }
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
  // The part of Frame() composed since the last call: what a window showing
  // the form has yet to take.
  Rect TakeComposed();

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
};

}  // namespace plat
