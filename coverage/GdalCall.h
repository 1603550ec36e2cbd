#pragma once

// How the outputs call GDAL: its drivers registered, its errors kept quiet
// while a call runs and turned into path::Error naming the file and GDAL's
// reason.

#include "coverage/Image.h"
#include "coverage/Map.h"
#include "path/Error.h"

#include <gdal_priv.h>
#include <memory>
#include <string>
#include <vector>

namespace coverage::gdal {

// GDAL registered, and its messages kept from standard error while this
// lives; the first failure it reports is the reason Fail gives, since what
// follows a failed write (reading the file back, closing it) hides it.
class Quiet {
public:
  Quiet();
  ~Quiet();
  Quiet(const Quiet &) = delete;
  Quiet &operator=(const Quiet &) = delete;

private:
  static void CPL_STDCALL Keep(CPLErr level, CPLErrorNum number,
                               const char *message);
  Quiet *outer_;
  std::string first_;
  friend std::string Reason(const char *);
  friend void Reset();
};

// The first failure GDAL reported in the innermost Quiet since the last
// Reset, or its last message, or the fallback when it has none.
std::string Reason(const char *fallback = "unknown reason");

// Forgets the failures so far, errno too.
void Reset();

// Throws path::Error "FILE: WHAT: GDAL's reason", or the system's (errno,
// cleared by Quiet and Reset) where GDAL gives none.
[[noreturn]] void Fail(const std::string &file, const std::string &what,
                       path::Error::Cause cause = path::Error::Cause::Output);

struct DatasetClose {
  void operator()(GDALDataset *dataset) const { GDALClose(dataset); }
};
using Dataset = std::unique_ptr<GDALDataset, DatasetClose>;

// Closes a dataset a driver writes on closing; throws naming the file when
// GDAL reported a failure then (GDALClose itself returns nothing).
void Close(Dataset &dataset, const std::string &file);

// The driver by name; throws naming the file when this GDAL lacks it.
GDALDriver &Driver(const char *name, const std::string &file);

// An in-memory dataset on the grid, its CRS and geotransform set, whose
// bands are the given rows of cells themselves (no copy; GDAL only reads
// them).
Dataset OverCells(const Grid &grid, const std::vector<const float *> &bands);

// An in-memory dataset over the image's pixels (four Byte bands, red,
// green, blue, alpha; no copy), on the grid when one is given.
Dataset OverImage(const Image &image, const Grid *grid);

// An in-memory dataset on the grid with `bands` bands of `type`, zeroed.
Dataset InMemory(const Grid &grid, int bands, GDALDataType type);

// Copies a file between GDAL's file systems (memory, zip, disk), every
// write checked: some drivers do not check theirs, so they write to memory
// and this copies the result. Throws path::Error (cause Output) naming
// `file`.
void Copy(const std::string &from, const std::string &to,
          const std::string &file);

// A name in GDAL's memory file system no other call uses, with the given
// ending.
std::string MemoryName(const std::string &ending);

} // namespace coverage::gdal
