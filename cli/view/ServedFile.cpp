#include "ServedFile.h"

#include "ByteRange.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <httplib.h>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace view {

namespace {

// What one read takes: a COG tile or header is smaller, a whole-file
// request streams in as many blocks as it needs.
constexpr std::size_t kBlock = std::size_t{256} * 1024;

} // namespace

ServedFile::ServedFile(const std::string &file, std::string contentType)
    : contentType_(std::move(contentType)) {
  fd_ = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0)
    throw std::runtime_error(file + ": " + std::strerror(errno));
  struct stat status {};
  if (fstat(fd_, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(fd_);
    throw std::runtime_error(file + ": not a regular file");
  }
  size_ = static_cast<std::uint64_t>(status.st_size);
}

ServedFile::~ServedFile() { close(fd_); }

void ServedFile::Answer(const httplib::Request &request,
                        httplib::Response &response) const {
  const ByteRange range = ParseByteRange(
      request.has_header("Range") ? request.get_header_value("Range") : "",
      size_);
  response.set_header("Accept-Ranges", "bytes");
  if (range.kind == ByteRange::Kind::Unsatisfiable ||
      range.kind == ByteRange::Kind::Malformed) {
    response.status = 416;
    response.set_header("Content-Range", "bytes */" + std::to_string(size_));
    return;
  }
  response.status = range.kind == ByteRange::Kind::Part ? 206 : 200;
  if (range.kind == ByteRange::Kind::Part)
    response.set_header("Content-Range", "bytes " +
                                             std::to_string(range.first) + "-" +
                                             std::to_string(range.last) + "/" +
                                             std::to_string(size_));
  // Chunked, so that httplib leaves the body as it is: given a length it
  // would cut the range again by its own reading of the header, unclamped.
  const int fd = fd_;
  const std::uint64_t first = range.first, length = range.Length();
  auto buffer = std::make_shared<std::vector<char>>();
  response.set_chunked_content_provider(
      contentType_,
      [fd, first, length, buffer](std::size_t offset, httplib::DataSink &sink) {
        if (offset >= length) {
          sink.done();
          return true;
        }
        const std::size_t want = static_cast<std::size_t>(
            std::min<std::uint64_t>(kBlock, length - offset));
        buffer->resize(want);
        const ssize_t got =
            pread(fd, buffer->data(), want, static_cast<off_t>(first + offset));
        if (got <= 0) // the file shrank or failed under us: cut the answer
          return false;
        return sink.write(buffer->data(), static_cast<std::size_t>(got));
      });
}

} // namespace view
