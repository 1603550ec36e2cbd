/*
 * Turns GDAL failures into path::Error messages that carry GDAL's own reason. Quiet installs an
 * error handler that keeps the first failure-level message in the newest Quiet on the current
 * thread. Quiets nest through a thread-local pointer that each destructor restores. Reason and
 * Reset read and clear that record, and Fail builds the thrown message from it, falling back to
 * errno's text. The MEM helpers either lay datasets over caller-owned buffers through DATAPOINTER
 * or let GDAL allocate the cells, then set the grid on them.
 */
#include "GdalCall.h"

#include <atomic>
#include <cerrno>
#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_vsi.h>
#include <cstring>
#include <mutex>

namespace coverage::gdal {

namespace {
// Each thread's newest live Quiet; Reason and Reset look only at it, so an inner Quiet hides the
// outer one's record until it is destroyed.
thread_local Quiet *innermost = nullptr;
} // namespace

Quiet::Quiet() : outer_(innermost) {
  // Registration runs once per process, even when several threads build a Quiet at once.
  static std::once_flag registered;
  std::call_once(registered, [] { GDALAllRegister(); });
  // Passing this as the handler's user data is how Keep finds the object to record into; the
  // destructor pops the handler, so Quiets on a thread must end in reverse order of construction,
  // as scoped objects do.
  CPLPushErrorHandlerEx(Keep, this);
  // Debug messages must not overwrite the last error.
  CPLSetCurrentErrorHandlerCatchDebug(FALSE);
  // Clears earlier errors and errno, so a failure seen later belongs to calls made under this
  // Quiet.
  CPLErrorReset();
  errno = 0;
  innermost = this;
}

Quiet::~Quiet() {
  innermost = outer_;
  CPLPopErrorHandler();
}

void CPL_STDCALL Quiet::Keep(CPLErr level, CPLErrorNum, const char *message) {
  auto *quiet = static_cast<Quiet *>(CPLGetErrorHandlerUserData());
  // Only the first message at CE_Failure or above is kept; warnings and later failures are
  // dropped.
  if (quiet && level >= CE_Failure && quiet->first_.empty() && message)
    quiet->first_ = message;
}

std::string Reason(const char *fallback) {
  if (innermost && !innermost->first_.empty())
    return innermost->first_;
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
          path::Error::Cause cause) {
  // Some of GDAL's calls fail on the system's word alone (a world file's
  // write on a full disk): its text where GDAL gives none.
  const int error = errno;
  // errno is read before Reason runs, since Reason's calls could change it; with no GDAL message,
  // a full disk yields the system's text for ENOSPC.
  throw path::Error(
      file + ": " + what + ": " +
          Reason(error != 0 ? std::strerror(error) : "unknown reason"),
      cause);
}

void Close(Dataset &dataset, const std::string &file) {
  // Reset comes first, so a failure left over from earlier calls does not make a good close look
  // failed.
  Reset();
  dataset.reset();
  if (CPLGetLastErrorType() >= CE_Failure)
    Fail(file, "cannot finish writing it");
}

GDALDriver &Driver(const char *name, const std::string &file) {
  GDALDriver *driver = GetGDALDriverManager()->GetDriverByName(name);
  if (!driver)
    throw path::Error(file + ": this GDAL has no " + name + " driver",
                      path::Error::Cause::Output);
  return *driver;
}

namespace {

void SetGrid(GDALDataset &dataset, const Grid &grid) {
  // The copy gives SetGeoTransform a mutable array.
  std::array<double, 6> transform = grid.geoTransform;
  if (dataset.SetGeoTransform(transform.data()) != CE_None ||
      dataset.SetProjection(grid.crsWkt.c_str()) != CE_None)
    Fail("(in memory)", "cannot set the grid");
}

} // namespace

Dataset OverCells(const Grid &grid, const std::vector<const float *> &bands) {
  GDALDriver &memory = Driver("MEM", "(in memory)");
  Dataset dataset(
      memory.Create("", grid.width, grid.height, 0, GDT_Float32, nullptr));
  if (!dataset)
    Fail("(in memory)", "cannot make a dataset");
  SetGrid(*dataset, grid);
  for (const float *cells : bands) {
    char pointer[64] = {};
    // The buffer is zeroed and CPLPrintPointer is allowed one byte less than its size, so the
    // address text stays terminated.
    CPLPrintPointer(pointer, const_cast<float *>(cells), sizeof(pointer) - 1);
    const std::string option = std::string("DATAPOINTER=") + pointer;
    const char *options[] = {option.c_str(), nullptr};
    // The band reads the caller's floats in place, so each array must hold width × height cells
    // and outlive the dataset.
    if (dataset->AddBand(GDT_Float32, const_cast<char **>(options)) != CE_None)
      Fail("(in memory)", "cannot add a band");
  }
  return dataset;
}

Dataset OverImage(const Image &image, const Grid *grid) {
  GDALDriver &memory = Driver("MEM", "(in memory)");
  Dataset dataset(
      memory.Create("", image.Width(), image.Height(), 0, GDT_Byte, nullptr));
  if (!dataset)
    Fail("(in memory)", "cannot make a dataset");
  if (grid)
    SetGrid(*dataset, *grid);
  const GDALColorInterp channels[] = {GCI_RedBand, GCI_GreenBand, GCI_BlueBand,
                                      GCI_AlphaBand};
  for (int i = 0; i < 4; ++i) {
    char pointer[64] = {};
    // Band i starts at byte i of the interleaved pixels; PIXELOFFSET=4 steps to the same channel
    // of the next pixel, and LINEOFFSET is 4 bytes per pixel of a row, e.g. 400 for a
    // 100-pixel-wide image.
    CPLPrintPointer(pointer, const_cast<std::uint8_t *>(image.Data()) + i,
                    sizeof(pointer) - 1);
    const std::string data = std::string("DATAPOINTER=") + pointer;
    const std::string line =
        "LINEOFFSET=" + std::to_string(std::size_t(image.Width()) * 4);
    const char *options[] = {data.c_str(), "PIXELOFFSET=4", line.c_str(),
                             nullptr};
    if (dataset->AddBand(GDT_Byte, const_cast<char **>(options)) != CE_None)
      Fail("(in memory)", "cannot add a band");
    dataset->GetRasterBand(i + 1)->SetColorInterpretation(channels[i]);
  }
  return dataset;
}

Dataset InMemory(const Grid &grid, int bands, GDALDataType type) {
  GDALDriver &memory = Driver("MEM", "(in memory)");
  Dataset dataset(
      memory.Create("", grid.width, grid.height, bands, type, nullptr));
  if (!dataset)
    Fail("(in memory)", "cannot make a dataset");
  SetGrid(*dataset, grid);
  return dataset;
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
    // A block shorter than the buffer is the last one; a file of exactly 64 KiB needs one more
    // read, which returns zero bytes.
    if (n < buffer.size())
      break;
  }
  // Closing flushes the output, so a failed flush also counts as a failed copy.
  if (out && VSIFCloseL(out) != 0)
    copied = false;
  // Taken before closing the input, which could change errno.
  const int error = errno;
  VSIFCloseL(in);
  if (!copied)
    throw path::Error(file + ": cannot write it (" +
                          (error ? std::strerror(error) : Reason()) + ")",
                      path::Error::Cause::Output);
}

std::string MemoryName(const std::string &ending) {
  static std::atomic<unsigned> count{0};
  // Incrementing the atomic keeps names distinct within the process, across threads.
  return "/vsimem/coverage-" + std::to_string(count++) + ending;
}

} // namespace coverage::gdal
