// The application object: its forms and their windows, which of them is
// active, where input goes, the window menu, help, and the run of the main
// form.
#include "platform/ui/Application.h"

#include <algorithm>
#include <optional>

#include "platform/ui/Edit.h"
#include "platform/ui/Help.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/SdlDesktop.h"
#include "platform/ui/WindowMenu.h"

namespace plat {

namespace {

AppOptions Checked(AppOptions options) {
  options.Scale = std::clamp(options.Scale, 0, 8);
  return options;
}

}  // namespace

Application::Application(Clock& clock, AppOptions options)
    : options_(Checked(options)),
      loop_(clock),
      desktop_(options_.Headless ? nullptr : std::make_unique<SdlDesktop>(*this)),
      windows_(desktop_.get()) {
  loop_.SetEventSource(desktop_.get());
  loop_.SetInputHandler([this](const InputEvent& e) { DispatchInput(e); });
}

Application::~Application() {
  menu_.reset();
  help_.reset();
  while (DesktopWindow* w = windows_.Last()) CloseWindow(*w->Host);
  loop_.SetEventSource(nullptr);
  loop_.SetInputHandler(nullptr);
}

void Application::AddForm(Form* f) {
  f->serial_ = nextSerial_++;
  forms_.push_back(f);
  if (!mainForm_) mainForm_ = f;
}

void Application::RemoveForm(Form* f) {
  if (menu_ && &menu_->Owner() == f) menu_.reset();
  CloseWindow(*f);
  windows_.RemoveBox(*f);
  std::erase(modal_, f);
  std::erase(forms_, f);
  if (mainForm_ == f) mainForm_ = nullptr;
  if (active_ == f) active_ = nullptr;
  if (closeBoxDown_ == f) closeBoxDown_ = nullptr;
  if (flashBox_ == f) StopFlash();
}

Form* Application::TopModal() const {
  return modal_.empty() ? nullptr : modal_.back();
}

void Application::PushModal(Form* f) {
  CloseWindowMenu();
  DesktopWindow* host = nullptr;
  if (Form* top = TopModal()) {
    host = windows_.BoxWindow(*top);
    if (!host) host = windows_.Of(*top);
  } else if (mainForm_ && mainForm_ != f) {
    host = windows_.Of(*mainForm_);
  }
  if (!host && active_ && active_ != f) host = windows_.Of(*active_);
  DesktopWindow* first = windows_.First();
  if (!host && first && first->Host != f) host = first;
  modal_.push_back(f);
  closeBoxDown_ = nullptr;
  stopRefusals_ = 0;
  if (host) {
    windows_.AddBox(*f, *host);
    PlaceBox(*f);
  } else {
    // Nothing to stand over: the box is a window of its own.
    if (!f->positioned_) f->CentreOnScreen();
    OpenWindow(*f);
  }
}

void Application::PopModal(Form* f) {
  auto it = std::find(modal_.begin(), modal_.end(), f);
  if (it == modal_.end()) return;
  modal_.erase(it);
  if (closeBoxDown_ == f) closeBoxDown_ = nullptr;
  if (flashBox_ == f) StopFlash();
  if (windows_.BoxWindow(*f)) {
    windows_.RemoveBox(*f);
  } else {
    CloseWindow(*f);
  }
  if (active_ == f || !active_) {
    Form* next = TopModal();
    if (!next && mainForm_ && mainForm_->Showing()) next = mainForm_;
    Activate(next);
  }
  // The box below, or the main window, is next to hear a pending stop.
  stopRefusals_ = 0;
  if (stopPending_ && stopHeld_) {
    stopHeld_ = false;
    PostStop();
  }
}

void Application::PostStop() {
  InputEvent e;
  e.Type = InputEvent::Kind::QuitRequest;
  loop_.Post(e);
}

void Application::ContinueStop() {
  if (Form* modal = TopModal()) {
    // Each open box is answered with Cancel, and the request comes round
    // again once its loop has ended, until the main window takes it. A box
    // that will not close holds the request back until it goes.
    if (stopRefusals_++ < kMaxStopRefusals) {
      modal->SetModalResult(mrCancel);
      PostStop();
    } else {
      stopHeld_ = true;
    }
    return;
  }
  stopPending_ = false;
  if (mainForm_ && mainForm_->Showing()) {
    // As a close request; a main window that refuses it keeps running.
    mainForm_->Close();
  } else {
    loop_.Quit();  // no window yet to close
  }
}

void Application::Activate(Form* f) {
  if (f == active_) return;
  Form* old = active_;
  active_ = f;
  // A box's caption shows whether it is active.
  if (old) {
    windows_.InvalidateBox(*old);
    if (old->OnDeactivate) old->OnDeactivate();
  }
  if (f) {
    windows_.InvalidateBox(*f);
    if (f->OnActivate) f->OnActivate();
  }
  UpdateTextInput();
}

void Application::Run() {
  Form* main = mainForm_;
  if (!main) return;
  main->Show();
  if (main->Showing() && !loop_.QuitRequested()) loop_.Run();
  DestroyAll();
}

void Application::DestroyAll() {
  CloseWindowMenu();
  const std::vector<Form*> forms = forms_;
  for (auto it = forms.rbegin(); it != forms.rend(); ++it) {
    Form* f = *it;
    // A handler before may have freed it.
    if (std::find(forms_.begin(), forms_.end(), f) == forms_.end()) continue;
    if (f->showing_ && !f->modal_) f->FinishHide();
    if (f->destroyed_) continue;
    f->destroyed_ = true;
    if (f->OnDestroy) f->OnDestroy();
  }
}

Form* Application::KeyTarget(uint32_t windowId) const {
  if (Form* modal = TopModal()) return modal;
  DesktopWindow* w = windows_.ById(windowId);
  if (w && w->Host->Showing()) return w->Host;
  return mainForm_ && mainForm_->Showing() ? mainForm_ : nullptr;
}

void Application::DispatchInput(const InputEvent& e) {
  using Kind = InputEvent::Kind;
  const bool paired = pairedPress_;
  pairedPress_ = false;
  DesktopWindow* w = windows_.ById(e.WindowId);
  if (menu_) {
    if (e.Type == Kind::KeyDown) {
      // The character of a key the menu took belongs to nobody.
      keySerial_ = 0;
      pairedPress_ = true;
    }
    const WindowMenu::Outcome outcome = menu_->HandleInput(e, w);
    if (outcome.Close) {
      Form& owner = menu_->Owner();
      CloseWindowMenu();
      if (outcome.Command != 0) RunSysCommand(owner, outcome.Command);
    }
    if (!outcome.PassOn) {
      UpdateTextInput();
      return;
    }
  }
  switch (e.Type) {
    case Kind::CloseRequest: {
      Form* target = w ? w->Host : mainForm_;
      Form* modal = TopModal();
      // The owner of an open box takes no commands until the box is
      // answered; the box shows that it is the one waiting.
      if (target && (!modal || modal == target)) {
        target->Close();
      } else if (modal) {
        FlashBox(*modal);
      }
      break;
    }
    case Kind::SysCommand: {
      // As from the drawn menu, which an open box keeps shut.
      Form* target = w ? w->Host : mainForm_;
      if (target && !TopModal()) RunSysCommand(*target, e.Key);
      break;
    }
    case Kind::QuitRequest:
      stopPending_ = true;
      ContinueStop();
      break;
    case Kind::MouseDown:
    case Kind::MouseUp:
    case Kind::MouseMove:
    case Kind::MouseWheel:
      DispatchMouse(e, w);
      break;
    default: {
      Form* target = KeyTarget(e.WindowId);
      if (!target) break;
      if (e.Key == vk::GamepadMenu && target == TopModal() &&
          (e.Type == Kind::KeyDown || e.Type == Kind::KeyUp)) {
        // A pad's Start answers a box as Enter does: the key, then its
        // character on the way down.
        InputEvent enter = e;
        enter.Key = vk::Return;
        DispatchInput(enter);
        if (e.Type == Kind::KeyUp) return;
        InputEvent typed;
        typed.Type = Kind::KeyPress;
        typed.WindowId = e.WindowId;
        typed.Char = 13;
        DispatchInput(typed);
        return;
      }
      if (e.Type == Kind::KeyDown) {
        keySerial_ = target->serial_;
        pairedPress_ = true;
      } else if ((e.Type == Kind::KeyPress || e.Type == Kind::TextInput) && paired &&
                 keySerial_ != target->serial_) {
        // The key went down in a form that has closed since (Enter ending a
        // box): its character must not reach the form below.
        break;
      }
      target->HandleInput(e);
      break;
    }
  }
  UpdateTextInput();
}

void Application::FocusMoved(Control* c) {
  if (c && c->WantsTextInput()) imeClosed_ = false;
  UpdateTextInput();
}

void Application::UpdateTextInput() {
  Form* f = TopModal();
  if (!f) f = active_ && active_->Showing() ? active_ : KeyTarget(0);
  Control* c = f ? f->ActiveControl() : nullptr;
  const bool want = c && c->WantsTextInput() && !imeClosed_;
  DesktopWindow* w = nullptr;
  Rect caret;
  if (want) {
    w = windows_.BoxWindow(*f);
    if (auto* edit = dynamic_cast<Edit*>(c)) caret = edit->CaretRectInForm();
    if (w) {
      const Rect client = windows_.BoxClient(*f);
      caret = caret.Offset(client.Left, client.Top);
    } else {
      w = windows_.Of(*f);
    }
  }
  textInputOn_ = want;
  if (desktop_) desktop_->SetTextInput(want && w, w, caret);
}

void Application::CloseInputMethod() {
  imeClosed_ = true;
  for (Form* f : forms_) {
    if (f->ActiveControl()) f->ActiveControl()->TextEditing("");
  }
  UpdateTextInput();
}

void Application::SetBusyCursor(bool busy) {
  busyDepth_ = std::max(0, busyDepth_ + (busy ? 1 : -1));
  if (!desktop_) return;
  desktop_->SetBusy(busyDepth_ > 0);
  // What changed before a long load should be on screen during it.
  PresentAll();
}

void Application::ShowHelp(int context) {
  std::optional<std::vector<HelpTopic>> topics = LoadHelpFile(helpFile_);
  if (!topics || topics->empty()) {
    const std::string problem = topics ? " にはヘルプの項目がありません。" : " を開けません。";
    MessageBox(*this, "ヘルプファイル " + helpFile_.string() + problem,
               title_.empty() ? "ヘルプ" : title_, MsgButtons::Ok, MsgIcon::Warning);
    return;
  }
  if (!help_) help_ = std::make_unique<HelpViewer>(*this);
  static_cast<HelpViewer&>(*help_).Open(std::move(*topics), context);
}

// --- Windows ---

void Application::OpenWindow(Form& host) {
  windows_.Open(host);
}

void Application::CloseWindow(Form& host) {
  DesktopWindow* w = windows_.Of(host);
  if (!w) return;
  if (menu_ && &menu_->Window() == w) menu_.reset();
  windows_.Close(host);
  if (active_ == &host) {
    Form* next = TopModal();
    if (!next && mainForm_ && mainForm_ != &host && mainForm_->Showing()) next = mainForm_;
    Activate(next);
  }
}

const Bitmap* Application::WindowPicture(const Form& topLevel) const {
  DesktopWindow* w = windows_.Of(topLevel);
  if (w == nullptr) return nullptr;
  if (ComposesWhenRead()) {
    // The application is never made const, so presenting through this read
    // is sound.
    auto& self = const_cast<Application&>(*this);
    self.windows_.Present(*w, self.DisplayPalette(), WindowOverlay());
  }
  return &w->Image;
}

bool Application::ComposesWhenRead() const {
  return !desktop_ && options_.ComposeWhenRead;
}

Rect Application::BoxBounds(const Form& f) const {
  return windows_.BoxBounds(f);
}

int Application::Scale() const {
  return desktop_ ? desktop_->Scale() : std::max(options_.Scale, 1);
}

bool Application::FullScreen() const {
  return desktop_ ? desktop_->FullScreen() : options_.FullScreen;
}

void Application::SetIcon(const Bitmap& icon) {
  if (desktop_) desktop_->SetIcon(icon);
}

Rect Application::ScreenBounds() const {
  return desktop_ ? desktop_->ScreenBounds() : Rect{0, 0, 1024, 768};
}

void Application::PlaceBox(Form& f) {
  const std::optional<Rect> placed = windows_.PlaceBox(f);
  if (placed && !f.positioned_) {
    f.screenLeft_ = placed->Left;
    f.screenTop_ = placed->Top;
  }
}

void Application::FormMoved(Form& f) {
  if (windows_.BoxWindow(f)) {
    PlaceBox(f);
  } else if (DesktopWindow* w = windows_.Of(f)) {
    if (desktop_) desktop_->Place(*w);
  }
}

void Application::WindowMoved(DesktopWindow& w, int clientLeft, int clientTop) {
  const FrameInsets insets = InsetsOf(w.Host->Border);
  w.Host->screenLeft_ = clientLeft - insets.Left;
  w.Host->screenTop_ = clientTop - insets.Top;
}

void Application::WindowFocused(DesktopWindow& w) {
  // An open box keeps the activation whatever window the desktop focuses.
  if (modal_.empty()) Activate(w.Host);
}

void Application::DispatchMouse(const InputEvent& e, DesktopWindow* w) {
  if (!w) return;
  Form* modal = TopModal();
  if (!modal || w->Host == modal) {
    w->Host->HandleInput(e);
    return;
  }
  // While a box is open only the box takes the pointer.
  if (windows_.BoxWindow(*modal) != w) return;
  const Rect closeRect = windows_.CloseBoxBounds(*modal);
  if (closeBoxDown_ == modal) {
    const bool over = closeRect.Contains(e.X, e.Y);
    if (e.Type == InputEvent::Kind::MouseMove && over != closeBoxPressed_) {
      closeBoxPressed_ = over;
      windows_.InvalidateBox(*modal);
    } else if (e.Type == InputEvent::Kind::MouseUp && e.Button == MouseButton::Left) {
      closeBoxDown_ = nullptr;
      closeBoxPressed_ = false;
      windows_.InvalidateBox(*modal);
      if (over) modal->Close();
    }
    return;
  }
  const Rect client = windows_.BoxClient(*modal);
  InputEvent local = e;
  local.X -= client.Left;
  local.Y -= client.Top;
  if (!client.Contains(e.X, e.Y) && !modal->mouseCapture_) {
    if (e.Type == InputEvent::Kind::MouseDown && e.Button == MouseButton::Left &&
        closeRect.Contains(e.X, e.Y)) {
      closeBoxDown_ = modal;
      closeBoxPressed_ = true;
      windows_.InvalidateBox(*modal);
    }
    if (e.Type != InputEvent::Kind::MouseUp) return;
  }
  modal->HandleInput(local);
}

DesktopWindows::Overlay Application::WindowOverlay() const {
  // An odd number of changes to come: the blinking box is in its dark half.
  return {active_, closeBoxPressed_ ? closeBoxDown_ : nullptr, menu_.get(),
          flashSteps_ % 2 == 1 ? flashBox_ : nullptr};
}

void Application::FlashBox(Form& box) {
  DesktopWindow* w = windows_.BoxWindow(box);
  if (!w) return;
  if (desktop_) desktop_->Beep(*w);
  StopFlash();
  flashBox_ = &box;
  flashSteps_ = kFlashSteps;
  FlashStep();
}

void Application::FlashStep() {
  --flashSteps_;
  windows_.InvalidateBox(*flashBox_);
  PresentAll();
  if (flashSteps_ == 0) {
    flashBox_ = nullptr;
    flashTimer_ = 0;
    return;
  }
  flashTimer_ = loop_.AddDeadline(loop_.Now() + kFlashStep, [this] { FlashStep(); });
}

void Application::StopFlash() {
  if (flashTimer_ != 0) loop_.CancelDeadline(flashTimer_);
  if (flashBox_) windows_.InvalidateBox(*flashBox_);
  flashBox_ = nullptr;
  flashSteps_ = 0;
  flashTimer_ = 0;
}

PalettePtr Application::DisplayPalette() {
  return options_.PaletteDisplay && mainForm_ ? mainForm_->GetPalette() : nullptr;
}

void Application::PresentAll() {
  if (ComposesWhenRead()) return;
  windows_.PresentAll(DisplayPalette(), WindowOverlay());
  // Forms off the screen are still composed, so their frames can be read.
  for (Form* f : forms_) {
    if (!f->showing_ && f->HasInvalid()) f->Compose();
  }
}

// --- The window menu ---

void Application::OpenWindowMenu(Form& f, int x, int y, bool byKeyboard) {
  // Boxes and borderless windows have no window menu, and an open box
  // keeps its owner's menu shut.
  if (f.modal_ || f.Border == BorderStyle::None || !f.showing_ || TopModal()) return;
  DesktopWindow* w = windows_.Of(f);
  if (!w) return;
  menu_.reset();
  // The window system's own menu where the window has one.
  if (desktop_ && desktop_->OpenSystemMenu(*w, x, y)) return;
  menu_ = std::make_unique<WindowMenu>(f, *w, x, y, byKeyboard);
}

void Application::RedrawWindowMenu(Form& f) {
  if (desktop_) {
    if (DesktopWindow* w = windows_.Of(f)) desktop_->SetSystemMenu(*w);
  }
  if (menu_ && &menu_->Owner() == &f) menu_->Relayout();
}

void Application::CloseWindowMenu() {
  menu_.reset();
  if (desktop_) desktop_->EndSystemLoops();
}

const Form* Application::OpenMenuOwner() const {
  return menu_ ? &menu_->Owner() : nullptr;
}

std::vector<Rect> Application::OpenMenuItemRects() const {
  return menu_ ? menu_->ItemRects() : std::vector<Rect>{};
}

void Application::RunSysCommand(Form& f, int command) {
  if (f.OnSysCommand) f.OnSysCommand(command);
  // The handler may have freed the form.
  if (std::find(forms_.begin(), forms_.end(), &f) == forms_.end()) return;
  if (command == SC_CLOSE) {
    f.Close();
  } else if (command == SC_MINIMIZE && desktop_) {
    if (DesktopWindow* w = windows_.Of(f)) desktop_->Minimize(*w);
  }
}

}  // namespace plat
