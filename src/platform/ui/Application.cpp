// The application object: its forms, which of them is active, where input
// goes, and the run of the main form.
#include <algorithm>

#include "platform/Forms.h"
#include "platform/ui/Screen.h"
#include "platform/ui/SdlDesktop.h"
#include "platform/ui/WindowMenu.h"

namespace plat {

Application::Application(Clock& clock, AppOptions options)
    : clock_(clock), options_(options), loop_(clock) {
  options_.Scale = std::clamp(options_.Scale, 1, 8);
  if (!options_.Headless) {
    desktop_ = std::make_unique<SdlDesktop>(*this);
    loop_.SetEventSource(desktop_.get());
  }
  loop_.SetInputHandler([this](const InputEvent& e) { DispatchInput(e); });
}

Application::~Application() {
  menu_.reset();
  help_.reset();
  while (!windows_.empty()) CloseWindow(*windows_.back()->Host);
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
  std::erase(modal_, f);
  std::erase(forms_, f);
  if (mainForm_ == f) mainForm_ = nullptr;
  if (active_ == f) active_ = nullptr;
  if (closeBoxDown_ == f) closeBoxDown_ = nullptr;
}

Form* Application::TopModal() const {
  return modal_.empty() ? nullptr : modal_.back();
}

void Application::PushModal(Form* f) {
  CloseWindowMenu();
  DesktopWindow* host = nullptr;
  if (Form* top = TopModal()) {
    host = top->host_ ? top->host_ : WindowOf(*top);
  } else if (mainForm_ && mainForm_ != f) {
    host = WindowOf(*mainForm_);
  }
  if (!host && active_ && active_ != f) host = WindowOf(*active_);
  if (!host && !windows_.empty() && windows_.front()->Host != f) host = windows_.front().get();
  modal_.push_back(f);
  closeBoxDown_ = nullptr;
  f->host_ = host;
  if (host) {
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
  if (f->host_) {
    InvalidateBox(*f);
    f->host_ = nullptr;
    f->box_ = {};
  } else {
    CloseWindow(*f);
  }
  if (active_ == f || !active_) {
    Form* next = TopModal();
    if (!next && mainForm_ && mainForm_->Showing()) next = mainForm_;
    Activate(next);
  }
}

void Application::Activate(Form* f) {
  if (f == active_) return;
  Form* old = active_;
  active_ = f;
  if (old) {
    if (old->modal_) InvalidateBox(*old);
    if (old->OnDeactivate) old->OnDeactivate();
  }
  if (f) {
    if (f->modal_) InvalidateBox(*f);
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
  DesktopWindow* w = WindowById(windowId);
  if (w && w->Host->Showing()) return w->Host;
  return mainForm_ && mainForm_->Showing() ? mainForm_ : nullptr;
}

void Application::DispatchInput(const InputEvent& e) {
  using Kind = InputEvent::Kind;
  const bool paired = pairedPress_;
  pairedPress_ = false;
  DesktopWindow* w = WindowById(e.WindowId);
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
      // The owner of an open box takes no commands until the box is answered.
      if (target && (!modal || modal == target)) target->Close();
      break;
    }
    case Kind::QuitRequest:
      if (Form* modal = TopModal()) {
        // Each open box is answered with Cancel, and the request comes
        // round again once its loop has ended, until the main window takes
        // it. A box that will not close ends the rounds.
        if (quitRounds_++ < kMaxQuitRounds) {
          modal->SetModalResult(mrCancel);
          loop_.Post(e);
          break;
        }
      } else if (mainForm_) {
        mainForm_->Close();
      }
      quitRounds_ = 0;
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
    w = f->host_ ? f->host_ : WindowOf(*f);
    if (auto* edit = dynamic_cast<Edit*>(c)) caret = edit->CaretRectInForm();
    if (f->host_) caret = caret.Offset(f->boxClientX_, f->boxClientY_);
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

}  // namespace plat
