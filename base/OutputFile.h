#pragma once

#include "Temporaries.h"

#include <memory>
#include <string>

namespace base {

// The folder and the name of a file's name, as the writers split it.
std::string FolderOf(const std::string &file);
std::string NameOf(const std::string &file);

// What writing TARGET replaces: the file a symbolic link names, resolved
// whole, or the target itself. Throws base::Error (cause Output) for a
// link to no file.
std::string DestinationOf(const std::string &target);

// A file that appears complete or not at all. Writers (GDAL's drivers among
// them) write to TemporaryPath(), which has the target's own name inside a
// fresh hidden folder beside the target, so that a driver choosing by
// extension sees the real one and the rename stays on one file system.
// Commit() renames it into place; without a commit the destructor removes
// the folder and everything a writer left in it, and so does a signal that
// ends the run (base/Temporaries.h), whose naming the folder carries.
//
// A target that is a symbolic link is written through: the file it points
// to is replaced, the link stays. Which targets are refused (a device, a
// folder) is base/OutputSet.h's to check before any work.
class OutputFile {
public:
  // Removes the stale temporary folders of the target (SIGKILL leaves
  // them), makes its own; throws base::Error (cause Output) naming the file
  // and the reason (a missing or read-only folder).
  explicit OutputFile(std::string target);
  ~OutputFile();
  OutputFile(const OutputFile &) = delete;
  OutputFile &operator=(const OutputFile &) = delete;

  const std::string &Target() const { return target_; }
  const std::string &TemporaryPath() const { return temporary_; }

  // The folder the temporary file is in, for side files a writer makes
  // beside it (a world file), which CommitSide() moves too, beside the
  // file the target names (through a link).
  const std::string &TemporaryFolder() const { return folder_; }

  // Moves a file the writer made in the temporary folder (by its name
  // there) to the same name beside the target. Throws base::Error.
  void CommitSide(const std::string &name);

  // Flushes the temporary file to disk and renames it over the target.
  // Throws base::Error (cause Output) naming the target and the reason.
  void Commit();

private:
  std::string target_, destination_, folder_, temporary_;
  std::unique_ptr<temporaries::Registration> registered_;
};

} // namespace base
