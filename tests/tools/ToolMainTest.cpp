// Every tool ends with a message and a status, whatever its body throws.
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>

#include "ToolMain.h"

namespace {

// Runs a table of bodies, one returning and three throwing, through RunTool and compares standard
// error and status for each row.
TEST(ToolMain, WhatLeavesTheBodyIsSaidAfterTheToolsNameAndEndsWithStatusOne) {
  const struct {
    const char* Label;
    // Throwing lambdas need their explicit int: deduced as void, they would not convert to this
    // type.
    std::function<int()> Body;
    int Status;
    std::string Said;
  } cases[] = {
      {"a status", [] { return 3; }, 3, ""},
      {"an error", []() -> int { throw std::runtime_error("cannot write out.png"); }, 1,
       "tool: cannot write out.png\n"},
      {"memory running out", []() -> int { throw std::bad_alloc(); }, 1, "tool: out of memory\n"},
      {"something that is no exception", []() -> int { throw 42; }, 1,
       "tool: stopped by an unexpected error\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    ::testing::internal::CaptureStderr();
    const int status = RunTool("tool", c.Body);
    // Fetching the text also ends the capture, so the next row can start its own.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.Said);
    EXPECT_EQ(status, c.Status);
  }
}

}  // namespace
