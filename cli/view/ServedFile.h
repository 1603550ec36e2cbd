#pragma once

// A file named on the command line, served by byte ranges: each answer
// reads only the asked bytes with pread, a block at a time as the socket
// takes them, so that serving a map of any size holds one block per
// connection. httplib's own mount point reads the whole file for every
// request and does not clamp a range that runs past the end.

#include <cstdint>
#include <string>

namespace httplib {
struct Request;
struct Response;
} // namespace httplib

namespace view {

class ServedFile {
public:
  // Opens the file for the life of the server. Throws std::runtime_error
  // "FILE: why" when it cannot be opened or is not a regular file.
  ServedFile(const std::string &file, std::string contentType);
  ~ServedFile();
  ServedFile(const ServedFile &) = delete;
  ServedFile &operator=(const ServedFile &) = delete;

  // 200 with the whole file, 206 with the asked range (its end clamped to
  // the file), or 416 for a range that starts past the end or is not one
  // "bytes=" range.
  void Answer(const httplib::Request &request,
              httplib::Response &response) const;

  std::uint64_t Size() const { return size_; }

private:
  int fd_ = -1;
  std::uint64_t size_ = 0;
  std::string contentType_;
};

} // namespace view
