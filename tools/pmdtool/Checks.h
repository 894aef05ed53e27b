// What an author should hear about a member file the game accepts: things
// the game reads but shows or plays otherwise than one would think.
#pragma once

#include <string>
#include <vector>

#include "LoadedFile.h"

namespace pmd {

// Where a finding lies, so pack can name the manifest's line for it.
struct Place {
  enum Kind { File, Shared, Layer, Backdrop, Action, Key };
  Kind What = File;
  int Member = 0;
  int Index = 0;  // shared sound, layer or action
  int KeyIndex = 0;
};

struct Finding {
  Place Where;
  std::string Text;  // "what is wrong; what to do"
};

// "member 0 action 7 (left call)" and the like.
std::string Describe(const Place& p);

// Every finding for a file the game accepts, in file order.
std::vector<Finding> CheckPair(const LoadedFile& f);

// Why the loader left a block out for its size ("... over the ... limit by
// N"), or empty.
std::string Refusal(const TMemberData& d, const TBlockEntry& e);

// The byte after a stored block, or after an action's keyframes.
uint64_t BlockEnd(const TBlockEntry& e);
uint64_t KeyframesEnd(const TActionEntry& e);

}  // namespace pmd
