#pragma once

#include <string>

namespace base {

// A file that appears complete or not at all. Writers (GDAL's drivers among
// them) write to TemporaryPath(), which has the target's own name inside a
// fresh hidden folder beside the target, so that a driver choosing by
// extension sees the real one and the rename stays on one file system.
// Commit() renames it into place; without a commit the destructor removes
// the folder and everything a writer left in it.
class OutputFile {
public:
  // Makes the temporary folder; throws base::Error (cause Output) naming
  // the file and the reason (a missing or read-only folder).
  explicit OutputFile(std::string target);
  ~OutputFile();
  OutputFile(const OutputFile &) = delete;
  OutputFile &operator=(const OutputFile &) = delete;

  const std::string &Target() const { return target_; }
  const std::string &TemporaryPath() const { return temporary_; }

  // The folder the temporary file is in, for side files a writer makes
  // beside it (a world file), which CommitSide() moves too.
  const std::string &TemporaryFolder() const { return folder_; }

  // Moves a file the writer made in the temporary folder (by its name
  // there) to the same name beside the target. Throws base::Error.
  void CommitSide(const std::string &name);

  // Flushes the temporary file to disk and renames it over the target.
  // Throws base::Error (cause Output) naming the target and the reason.
  void Commit();

private:
  std::string target_, folder_, temporary_;
};

} // namespace base
