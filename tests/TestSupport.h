#pragma once

// Helpers the engine, conversion and Calculate suites share.

#include "rtl/Exceptions.h"
#include "rtl/Log10.h"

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
