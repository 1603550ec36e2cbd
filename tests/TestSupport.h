#pragma once

// Helpers the suites share.

#include "rtl/Exceptions.h"
#include "rtl/Log10.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

// Collects the log10 reports made while it lives, instead of printing them.
class Log10Reports {
public:
  Log10Reports()
      : previous_(rtl::SetLog10ErrorHandler(
            [this](const std::string &m) { messages.push_back(m); })) {}
  ~Log10Reports() { rtl::SetLog10ErrorHandler(previous_); }
  Log10Reports(const Log10Reports &) = delete;
  Log10Reports &operator=(const Log10Reports &) = delete;

  std::vector<std::string> messages;

private:
  rtl::Log10ErrorHandler previous_;
};

// The message of the failure `run` raises, or "(no failure)".
template <class Run> std::string FailureMessage(Run &&run) {
  try {
    run();
  } catch (const rtl::Exception &e) {
    return e.Message();
  }
  return "(no failure)";
}

// A temporary folder, removed with everything in it: under TMPDIR when it
// is set (CTest sets it to a folder in the build, so that what a test
// killed at its timeout leaves goes with the build), else under /tmp.
class TempDir {
public:
  TempDir() {
    const char *tmp = std::getenv("TMPDIR");
    std::string name = (tmp && *tmp ? std::string(tmp) : std::string("/tmp")) +
                       "/linkbudget_tests_XXXXXX";
    if (!mkdtemp(name.data()))
      throw std::runtime_error("mkdtemp failed under " + name);
    path_ = name;
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;
  std::string operator/(const std::string &file) const {
    return path_ + "/" + file;
  }
  const std::string &Path() const { return path_; }

private:
  std::string path_;
};
