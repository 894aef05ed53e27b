// A folder of one process's own in the system's temporary folder, for
// files that must not outlive the process: the tools' and the tests' work
// files. It is removed with everything in it when the object goes. While
// its process lives the folder is locked; one left behind by a process that
// was killed outright is removed by the next ScratchFolder of its prefix.
#pragma once

#include <filesystem>
#include <string>

namespace plat {

class ScratchFolder {
 public:
  // Makes PREFIX.XXXXXX in the temporary folder ($TMPDIR, else /tmp), after
  // removing the unlocked folders of that prefix that belong to this user.
  // Throws std::system_error when no folder can be made.
  explicit ScratchFolder(const std::string& prefix);
  // Removes the folder, in the process that made it only (a forked child
  // leaves its parent's folder alone).
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }

  // Removes the folder also when a signal ends the process (hang-up,
  // interrupt, termination, a closed pipe, an abort...), then lets the
  // signal end it as it would have. One folder of a process at a time.
  void RemoveOnSignals();

 private:
  std::filesystem::path path_;
  int fd_ = -1;  // the folder, open and locked for the folder's life
  int owner_ = 0;
};

}  // namespace plat
