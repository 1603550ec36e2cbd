#include "OutputFile.h"

#include "Error.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace base {

namespace {

Error Failure(const std::string &file, const std::string &reason) {
  return Error(file + ": " + reason, Error::Cause::Output);
}

// The folder and whatever a writer left in it; a failure here must not
// mask the error that is already on its way.
void RemoveFolder(const std::string &folder) {
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

// Data and metadata on disk before the rename, so a crash cannot leave a
// renamed but empty file: a full disk shows here at the latest.
void Flush(const std::string &file, const std::string &target) {
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    throw Failure(target, std::string("the writer made no file (") +
                              std::strerror(errno) + ")");
  const int result = fsync(fd);
  const int error = errno;
  close(fd);
  if (result != 0)
    throw Failure(target, std::strerror(error));
}

} // namespace

std::string FolderOf(const std::string &file) {
  const std::size_t slash = file.rfind('/');
  if (slash == std::string::npos)
    return ".";
  return slash == 0 ? "/" : file.substr(0, slash);
}

std::string NameOf(const std::string &file) {
  const std::size_t slash = file.rfind('/');
  return slash == std::string::npos ? file : file.substr(slash + 1);
}

std::string DestinationOf(const std::string &target) {
  struct stat info;
  if (lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
    return target;
  char *resolved = realpath(target.c_str(), nullptr);
  if (!resolved)
    throw Failure(target, std::string("a link to no file (") +
                              std::strerror(errno) + ")");
  std::string file = resolved;
  std::free(resolved);
  return file;
}

OutputFile::OutputFile(std::string target)
    : target_(std::move(target)), destination_(DestinationOf(target_)) {
  // The temporary has the target's name as given, whose extension the
  // writer may choose by; it lives where the rename goes.
  const std::string name = NameOf(target_);
  if (name.empty())
    throw Failure(target_, "names a folder, not a file");
  const std::string folder = FolderOf(destination_);
  temporaries::RemoveStale(folder, name);
  std::string pattern = folder + "/" + temporaries::OwnPrefix(name) + "XXXXXX";
  {
    // Registered as it is made, so that no signal's cleaning falls between.
    const temporaries::Hold hold;
    if (!mkdtemp(pattern.data()))
      throw Failure(target_, std::string("cannot write there (") +
                                 std::strerror(errno) + ")");
    registered_ = std::make_unique<temporaries::Registration>(pattern);
  }
  folder_ = pattern;
  temporary_ = folder_ + "/" + name;
}

OutputFile::~OutputFile() {
  RemoveFolder(folder_);
  registered_.reset();
}

void OutputFile::CommitSide(const std::string &name) {
  const std::string from = folder_ + "/" + name;
  const std::string to = FolderOf(destination_) + "/" + name;
  Flush(from, to);
  if (std::rename(from.c_str(), to.c_str()) != 0)
    throw Failure(to, std::strerror(errno));
}

void OutputFile::Commit() {
  Flush(temporary_, target_);
  struct stat info;
  if (stat(temporary_.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
    throw Failure(target_, "the writer made a folder, not a file");
  // A signal's cleaning waits for the rename, so the file is in place
  // whole or its temporary is removed: never a rename into a removed
  // folder.
  const temporaries::Hold hold;
  if (std::rename(temporary_.c_str(), destination_.c_str()) != 0)
    throw Failure(target_, std::strerror(errno));
}

} // namespace base
