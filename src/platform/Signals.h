// What the desktop's signals mean to the program.
#pragma once

namespace plat {

// SDL makes a termination (SIGTERM, SIGINT) the desktop's quit request; a
// hangup (the terminal closed, the ssh session dropped) is made the same
// request, not an end that saves nothing. A hangup ignored from outside
// (nohup) stays ignored. Called once SDL has set its own up.
void HangUpAsTermination();

// A write to a connection whose other end has gone (the display's, when its
// server ends) fails with an error the caller sees, instead of ending the
// program on the spot with nothing saved.
void IgnoreBrokenPipes();

}  // namespace plat
