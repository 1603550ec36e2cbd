#include "OutputSet.h"

#include "Error.h"
#include "OutputFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace base {

namespace {

// Who a name is: the file's device and inode when it exists, else its
// name with the folder resolved (the folder exists, or the write fails
// anyway and the name as given serves).
struct Identity {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  std::string name;

  bool operator==(const Identity &o) const {
    return exists == o.exists &&
           (exists ? device == o.device && inode == o.inode : name == o.name);
  }
};

std::string Resolved(const std::string &folder) {
  char *resolved = realpath(folder.c_str(), nullptr);
  if (!resolved)
    return folder;
  std::string name = resolved;
  std::free(resolved);
  return name;
}

Identity IdentityOf(const std::string &file) {
  Identity id;
  struct stat info;
  if (stat(file.c_str(), &info) == 0) {
    id.exists = true;
    id.device = info.st_dev;
    id.inode = info.st_ino;
  }
  id.name = Resolved(FolderOf(file)) + "/" + NameOf(file);
  return id;
}

// Why a target is no file to replace, or "". Looked at by lstat and
// stat, never opened.
std::string NotAFile(const std::string &file) {
  struct stat info;
  if (lstat(file.c_str(), &info) != 0)
    return "";
  if (S_ISLNK(info.st_mode) && stat(file.c_str(), &info) != 0)
    return std::string("a link to no file (") + std::strerror(errno) + ")";
  if (S_ISREG(info.st_mode))
    return "";
  return S_ISDIR(info.st_mode)                            ? "is a folder"
         : S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode) ? "is a device"
         : S_ISFIFO(info.st_mode)                         ? "is a FIFO"
                                                          : "is not a file";
}

// The file a target's writing replaces: through a link; the target as
// given where that fails (NotAFile says why).
std::string Destination(const std::string &file) {
  try {
    return DestinationOf(file);
  } catch (const Error &) {
    return file;
  }
}

std::string BesideDestination(const std::string &target,
                              const std::string &beside) {
  return FolderOf(Destination(target)) + "/" + NameOf(beside);
}

// The errno of the first thing writing the destination needs and lacks, or
// 0: the folder takes the staging folder and the rename; an existing file
// is replaced, and only with leave to write it.
int Unwritable(const std::string &destination) {
  if (faccessat(AT_FDCWD, FolderOf(destination).c_str(), W_OK | X_OK,
                AT_EACCESS) != 0)
    return errno;
  if (faccessat(AT_FDCWD, destination.c_str(), W_OK, AT_EACCESS) == 0 ||
      errno == ENOENT)
    return 0;
  return errno;
}

} // namespace

struct OutputSet::Held {
  std::string file;
  int fd = -1;
  std::unique_ptr<temporaries::Registration> registered;

  ~Held() {
    if (fd < 0)
      return;
    // Removed while still locked: a run that opened it meanwhile finds it
    // gone from its name after locking, and makes its own.
    unlink(file.c_str());
    close(fd);
  }
};

OutputSet::OutputSet() = default;
OutputSet::~OutputSet() = default;

void OutputSet::Read(const std::string &option, const std::string &file) {
  entries_.push_back({option, file, false});
}

void OutputSet::Write(const std::string &option, const std::string &file,
                      const std::vector<std::string> &besides) {
  entries_.push_back({option, file, true});
  for (const std::string &beside : besides)
    entries_.push_back({option, BesideDestination(file, beside), true});
}

std::string OutputSet::CheckDistinct() const {
  std::vector<Identity> ids;
  ids.reserve(entries_.size());
  for (const Entry &e : entries_)
    ids.push_back(IdentityOf(e.file));
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const Entry &e = entries_[i];
    if (!e.written)
      continue;
    if (const std::string why = NotAFile(e.file); !why.empty())
      return e.option + ": " + e.file + ": " + why;
    for (std::size_t j = 0; j < entries_.size(); ++j) {
      const Entry &o = entries_[j];
      // Each pair once, and the reads among themselves not at all.
      if (j == i || (o.written && j > i) || !(ids[i] == ids[j]))
        continue;
      return e.option + ": " + e.file + " is also " + o.option +
             (o.file == e.file ? "" : " (" + o.file + ")");
    }
  }
  return "";
}

std::string OutputSet::CheckWritable() const {
  for (const Entry &e : entries_) {
    if (!e.written)
      continue;
    const int error = Unwritable(Destination(e.file));
    if (error != 0)
      return e.option + ": " + e.file + ": " + std::strerror(error);
  }
  return "";
}

std::string OutputSet::Lock() {
  std::vector<std::pair<std::string, const Entry *>> locks;
  for (const Entry &e : entries_)
    if (e.written) {
      const std::string destination = Destination(e.file);
      locks.emplace_back(Resolved(FolderOf(destination)) + "/." +
                             NameOf(destination) + ".lock",
                         &e);
    }
  // One order for every run: two runs over crossing sets cannot each hold
  // a part.
  std::sort(locks.begin(), locks.end());
  locks.erase(std::unique(locks.begin(), locks.end(),
                          [](const auto &a, const auto &b) {
                            return a.first == b.first;
                          }),
              locks.end());
  for (const auto &[file, entry] : locks) {
    auto held = std::make_unique<Held>();
    held->file = file;
    for (;;) {
      const temporaries::Hold hold;
      held->fd =
          open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
      if (held->fd < 0)
        break; // no lock where no file can be made: the write fails too
      if (flock(held->fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        close(held->fd);
        held->fd = -1;
        held_.clear();
        return entry->option + ": " + entry->file +
               (error == EWOULDBLOCK
                    ? ": another run is writing it"
                    : ": cannot lock it: " + std::string(std::strerror(error)));
      }
      // Locked; but the file may have been removed by the run before,
      // which then held it: lock the one now under the name.
      struct stat locked, named;
      if (fstat(held->fd, &locked) == 0 && stat(file.c_str(), &named) == 0 &&
          locked.st_dev == named.st_dev && locked.st_ino == named.st_ino) {
        // Removed if a signal ends the run; never one another run holds.
        held->registered = std::make_unique<temporaries::Registration>(file);
        break;
      }
      close(held->fd);
      held->fd = -1;
    }
    held_.push_back(std::move(held));
  }
  return "";
}

} // namespace base
