// What every tool's main shares: whatever goes wrong, the tool ends with a
// message on standard error and a status, never with an uncaught exception.
#pragma once

#include <exception>
#include <iostream>
#include <new>

// Runs the tool's body and returns its status; an exception that leaves it
// is said, after the tool's name, and ends the tool with status 1.
template <class Body>
int RunTool(const char* name, Body&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    std::cerr << name << ": out of memory\n";
  } catch (const std::exception& e) {
    std::cerr << name << ": " << e.what() << "\n";
  } catch (...) {
    std::cerr << name << ": stopped by an unexpected error\n";
  }
  return 1;
}
