#pragma once

// The files one run reads and writes, checked as a whole before any work,
// so that no run destroys a file it was not asked to write:
// - every file written (the files a writer makes beside its target
//   included) is distinct from every other and from every file read, by
//   identity: device and inode where the file exists, the name with its
//   folder resolved where it does not, so no spelling ("./a.tif",
//   "../dir/a.tif", a link) hides that two are one;
// - a target is a regular file, a link to one (written through, as
//   base::OutputFile does) or a name not yet taken: never a device, a
//   FIFO (looked at, never opened, so that it cannot block), a socket or a
//   folder;
// - the folder the rename needs takes a new entry, and an existing target
//   may be written;
// - no other run writes any of them at the same time: an advisory lock
//   (flock) on a lock file ".NAME.lock" beside each, held until the set is
//   destroyed and removed then.

#include "Temporaries.h"

#include <memory>
#include <string>
#include <vector>

namespace base {

class OutputSet {
public:
  OutputSet();
  ~OutputSet();
  OutputSet(const OutputSet &) = delete;
  OutputSet &operator=(const OutputSet &) = delete;

  // A file the run reads, named by its option ("--dem", or a word for an
  // argument by position).
  void Read(const std::string &option, const std::string &file);
  // A file the run writes, and the files its writer makes beside it, given
  // by their names beside the target as spelled; they go beside the file
  // the target names.
  void Write(const std::string &option, const std::string &file,
             const std::vector<std::string> &besides = {});

  // "" when the set is sound, else "OPTION: FILE: why" for the first
  // target that is not a file or is also another of the set: a usage
  // error.
  std::string CheckDistinct() const;
  // "" when every target can be written, else "OPTION: FILE: why".
  std::string CheckWritable() const;
  // Takes the locks, in one order for every run; "" or "OPTION: FILE: why"
  // for the first another run holds, and then holds none.
  std::string Lock();

private:
  struct Entry {
    std::string option, file;
    bool written;
  };
  struct Held;
  std::vector<Entry> entries_;
  std::vector<std::unique_ptr<Held>> held_;
};

} // namespace base
