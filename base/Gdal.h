#pragma once

// How the libraries call GDAL: its drivers registered once, its messages
// kept from standard error while a call runs (the front ends print the
// reason once, with their own prefix), and its failures turned into
// base::Error naming the file and GDAL's reason. GDAL's own C++ helpers
// where it has them: GDALDatasetUniquePtr, CPLErrorHandlerPusher.

#include "base/Error.h"

#include <cpl_error.h>
#include <gdal_priv.h>
#include <memory>
#include <ogr_spatialref.h>
#include <string>

namespace base::gdal {

// GDAL registered, its messages kept from standard error while this lives
// (debug output goes on to the process's handler), and the first failure
// it reports recorded: the reason Fail gives, since what follows a failed
// write (reading the file back, closing it) hides it. Recorders nest; the
// innermost one of the thread records.
class ErrorRecorder {
public:
  ErrorRecorder();
  ~ErrorRecorder();
  ErrorRecorder(const ErrorRecorder &) = delete;
  ErrorRecorder &operator=(const ErrorRecorder &) = delete;

private:
  static void CPL_STDCALL Keep(CPLErr level, CPLErrorNum number,
                               const char *message);
  CPLErrorHandlerPusher handler_;
  ErrorRecorder *outer_;
  std::string first_;
  friend std::string Reason(const char *);
  friend void Reset();
};

// The first failure GDAL reported in the innermost ErrorRecorder since the
// last Reset, or its last message, or the fallback when it has none.
std::string Reason(const char *fallback = "unknown reason");

// GDAL's last message, or the fallback when it has none.
std::string LastMessage(const char *fallback = "unknown reason");

// Forgets the failures so far, errno too.
void Reset();

// Throws base::Error "FILE: WHAT: GDAL's reason", or the system's (errno,
// cleared by ErrorRecorder and Reset) where GDAL gives none.
[[noreturn]] void Fail(const std::string &file, const std::string &what,
                       Error::Cause cause = Error::Cause::Output);

using Dataset = GDALDatasetUniquePtr;

// Closes a dataset a driver writes on closing; throws naming the file when
// GDAL reported a failure then (GDALClose itself returns nothing).
void Close(Dataset &dataset, const std::string &file);

// The driver by name; throws naming the file when this GDAL lacks it.
GDALDriver &Driver(const char *name, const std::string &file);

// GDAL 3.6 has no unique pointer of its own for a transformation.
struct TransformDelete {
  void operator()(OGRCoordinateTransformation *t) const {
    OGRCoordinateTransformation::DestroyCT(t);
  }
};
using Transform = std::unique_ptr<OGRCoordinateTransformation, TransformDelete>;

// Copies a file between GDAL's file systems (memory, zip, disk), every
// write checked: some drivers do not check theirs, so they write to memory
// and this copies the result. Throws base::Error (cause Output) naming
// `file`.
void Copy(const std::string &from, const std::string &to,
          const std::string &file);

// A name in GDAL's memory file system no other call uses, with the given
// ending.
std::string MemoryName(const std::string &ending);

// Dates every entry of a zip GDAL wrote in its memory file system
// 1980-01-01 00:00, the format's first valid date: GDAL leaves the MS-DOS
// dates zero, which is no date (month 0) and which some unzippers refuse,
// and a fixed date keeps the file the same bytes from run to run. Throws
// base::Error (cause Output) naming `file` when the zip is not one GDAL's
// writer makes.
void DateZipEntries(const std::string &zip, const std::string &file);

} // namespace base::gdal
