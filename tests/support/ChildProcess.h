// Test programs in a child process (POSIX systems): a hang or a crash fails
// the test instead of stopping the run, and rights can be given up.
#pragma once

#include <functional>

namespace fixtures {

// The unprivileged user the permission tests become.
constexpr unsigned kNobody = 65534;
// Runs `body` in a child process and returns its result, or -1 when the
// child did not end by itself within `seconds` (it is then killed), so a
// hang fails the test instead of stopping the run. With `unprivileged`,
// the child first gives up root's rights for the user nobody, so that file
// permissions, which root passes through, are really exercised.
int RunInChild(const std::function<int()>& body, bool unprivileged = false, int seconds = 30);

}  // namespace fixtures
