#include "Gdal.h"

#include <atomic>
#include <cerrno>
#include <cpl_conv.h>
#include <cpl_vsi.h>
#include <cstring>
#include <mutex>
#include <vector>

namespace base::gdal {

namespace {
thread_local ErrorRecorder *innermost = nullptr;

void Register() {
  static std::once_flag registered;
  std::call_once(registered, [] { GDALAllRegister(); });
}
} // namespace

// The drivers are registered before the handler is pushed: what registering
// reports is not a failure of the caller's.
ErrorRecorder::ErrorRecorder()
    : handler_((Register(), Keep), this), outer_(innermost) {
  // Debug messages must not overwrite the last error.
  CPLSetCurrentErrorHandlerCatchDebug(FALSE);
  CPLErrorReset();
  errno = 0;
  innermost = this;
}

ErrorRecorder::~ErrorRecorder() { innermost = outer_; }

void CPL_STDCALL ErrorRecorder::Keep(CPLErr level, CPLErrorNum,
                                     const char *message) {
  auto *recorder = static_cast<ErrorRecorder *>(CPLGetErrorHandlerUserData());
  if (recorder && level >= CE_Failure && recorder->first_.empty() && message)
    recorder->first_ = message;
}

std::string Reason(const char *fallback) {
  if (innermost && !innermost->first_.empty())
    return innermost->first_;
  return LastMessage(fallback);
}

std::string LastMessage(const char *fallback) {
  const char *message = CPLGetLastErrorMsg();
  return message && *message ? message : fallback;
}

void Reset() {
  if (innermost)
    innermost->first_.clear();
  CPLErrorReset();
  errno = 0;
}

void Fail(const std::string &file, const std::string &what,
          Error::Cause cause) {
  // Some of GDAL's calls fail on the system's word alone (a world file's
  // write on a full disk): its text where GDAL gives none, and beside
  // GDAL's where that hides it (libpng says only "Write Error").
  const int error = errno;
  const std::string system = error != 0 ? std::strerror(error) : "";
  std::string why = Reason(error != 0 ? system.c_str() : "unknown reason");
  if (!system.empty() && why.find(system) == std::string::npos)
    why += " (" + system + ")";
  throw Error(file + ": " + what + ": " + why, cause);
}

void Close(Dataset &dataset, const std::string &file) {
  Reset();
  dataset.reset();
  if (CPLGetLastErrorType() >= CE_Failure)
    Fail(file, "cannot finish writing it");
}

GDALDriver &Driver(const char *name, const std::string &file) {
  GDALDriver *driver = GetGDALDriverManager()->GetDriverByName(name);
  if (!driver)
    throw Error(file + ": this GDAL has no " + name + " driver",
                Error::Cause::Output);
  return *driver;
}

void Copy(const std::string &from, const std::string &to,
          const std::string &file) {
  VSILFILE *in = VSIFOpenL(from.c_str(), "rb");
  if (!in)
    Fail(file, "cannot read back what GDAL wrote");
  errno = 0;
  VSILFILE *out = VSIFOpenL(to.c_str(), "wb");
  bool copied = out != nullptr;
  std::vector<char> buffer(std::size_t(1) << 16);
  while (copied) {
    const std::size_t n = VSIFReadL(buffer.data(), 1, buffer.size(), in);
    copied = VSIFWriteL(buffer.data(), 1, n, out) == n;
    if (n < buffer.size())
      break;
  }
  if (out && VSIFCloseL(out) != 0)
    copied = false;
  const int error = errno;
  VSIFCloseL(in);
  if (!copied)
    throw Error(file + ": cannot write it (" +
                    (error ? std::strerror(error) : Reason()) + ")",
                Error::Cause::Output);
}

std::string MemoryName(const std::string &ending) {
  static std::atomic<unsigned> count{0};
  return "/vsimem/coverage-" + std::to_string(count++) + ending;
}

void DateZipEntries(const std::string &zip, const std::string &file) {
  vsi_l_offset length = 0;
  GByte *bytes = VSIGetMemFileBuffer(zip.c_str(), &length, FALSE);
  const auto u16 = [&](vsi_l_offset at) {
    return unsigned(bytes[at]) | unsigned(bytes[at + 1]) << 8;
  };
  const auto u32 = [&](vsi_l_offset at) {
    return vsi_l_offset(u16(at)) | vsi_l_offset(u16(at + 2)) << 16;
  };
  const auto put16 = [&](vsi_l_offset at, unsigned value) {
    bytes[at] = GByte(value & 0xff);
    bytes[at + 1] = GByte(value >> 8);
  };
  // Years from 1980 in bits 9-15, the month in 5-8, the day in 0-4; the
  // time 0 is midnight.
  constexpr unsigned kDosDate = 0u << 9 | 1u << 5 | 1u;
  constexpr unsigned kDosTime = 0;
  // The dates sit at fixed offsets of the central directory's entries and
  // of the local headers they point to (PKWARE's APPNOTE 4.3.7, 4.3.12,
  // 4.3.16); a zip GDAL writes for a few small parts has no ZIP64 records.
  constexpr vsi_l_offset kEnd = 22; // the end record without a comment
  if (!bytes || length < kEnd || u32(length - kEnd) != 0x06054b50)
    Fail(file, "cannot date the archive's entries");
  const vsi_l_offset entries = u16(length - kEnd + 10);
  vsi_l_offset at = u32(length - kEnd + 16);
  for (vsi_l_offset i = 0; i < entries; ++i) {
    if (at + 46 > length || u32(at) != 0x02014b50)
      Fail(file, "cannot date the archive's entries");
    const vsi_l_offset local = u32(at + 42);
    if (local + 30 > length || u32(local) != 0x04034b50)
      Fail(file, "cannot date the archive's entries");
    put16(at + 12, kDosTime);
    put16(at + 14, kDosDate);
    put16(local + 10, kDosTime);
    put16(local + 12, kDosDate);
    at += 46 + u16(at + 28) + u16(at + 30) + u16(at + 32);
  }
}

} // namespace base::gdal
