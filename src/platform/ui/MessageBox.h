#pragma once

#include <string>

namespace plat {

class Application;

// The desktop's warning box, as a form of our own (text, icon, buttons with
// accelerators, Enter and Escape). Returns the modal result of the button
// chosen; closing the box gives mrCancel.
enum class MsgIcon { None, Warning, Information };
enum class MsgButtons { Ok, CancelRetry };
int MessageBox(Application& app, const std::string& textUtf8, const std::string& captionUtf8,
               MsgButtons buttons, MsgIcon icon);

}  // namespace plat
