/*
 * Prepares command-line arguments for CLI11 and turns its failures into UsageError. Arguments
 * starting with "-." are masked before parsing, and each value-taking option turns the masked form
 * back into the original before its own checks. RefuseMisplacedValues scans the raw arguments for
 * "--name=" forms. The required order is to build MaskedArguments, call RestoreIn once every
 * option is declared, then parse. Two helpers print help text and test in advance whether an
 * output file can be written.
 */
#include "Arguments.h"

#include "Program.h"

#include <CLI/CLI.hpp>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace cli {

namespace {

constexpr const char kStandIn[] = "\x01masked";

} // namespace

MaskedArguments::MaskedArguments(int argc, char **argv) {
  // Walks from the last argument down, since CLI11 takes its vector reversed. For "x -.5", "-.5"
  // is saved as originals_[0] and its place holds the mask followed by "0".
  for (int i = argc - 1; i >= 1; --i) {
    std::string arg = argv[i];
    // A lone "-" is left alone; only "-." followed by something is masked.
    if (arg.size() > 1 && arg[0] == '-' && arg[1] == '.') {
      originals_.push_back(arg);
      arg = kStandIn + std::to_string(originals_.size() - 1);
    }
    args_.push_back(std::move(arg));
  }
}

std::string MaskedArguments::Restored(const std::string &text) const {
  constexpr std::size_t prefix = sizeof kStandIn - 1;
  std::size_t index = 0;
  const char *end = text.data() + text.size();
  // Only the exact mask followed by a valid in-range index is restored; any other text, including
  // a real argument, passes through unchanged.
  if (text.compare(0, prefix, kStandIn) == 0 &&
      std::from_chars(text.data() + prefix, end, index).ptr == end &&
      index < originals_.size())
    return originals_[index];
  return text;
}

void MaskedArguments::RestoreIn(CLI::App &app) const {
  // Options that take no value never receive one, so only value-taking options get the transform.
  for (CLI::Option *option : app.get_options())
    if (option->get_expected_max() != 0)
      option->transform(
          [this](const std::string &text) { return Restored(text); });
}

void RefuseMisplacedValues(const CLI::App &app, int argc, char **argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Arguments after "--" are positional and are not checked.
    if (arg == "--")
      return;
    const std::size_t equals = arg.find('=');
    if (arg.compare(0, 2, "--") != 0 || equals == std::string::npos)
      continue;
    const std::string name = arg.substr(0, equals);
    const CLI::Option *option = app.get_option_no_throw(name);
    if (option == nullptr)
      continue;
    if (option->get_expected_max() == 0)
      throw UsageError(name + ": takes no value");
    if (equals + 1 == arg.size())
      throw UsageError(name + ": empty value");
  }
}

void ParseArguments(CLI::App &app, int argc, char **argv) {
  MaskedArguments masked(argc, argv);
  masked.RestoreIn(app);
  try {
    RefuseMisplacedValues(app, argc, argv);
    app.parse(masked.Args());
  } catch (const CLI::ExtrasError &) {
    for (const std::string &extra : app.remaining())
      if (!extra.empty() && extra[0] == '-')
        throw UsageError("unknown option '" + extra + "'");
    throw UsageError("unexpected arguments");
  } catch (const CLI::ParseError &e) {
    throw UsageError(e.what());
  }
}

std::string PrintText(const std::string &text) {
  // errno is cleared so a stale value is not reported; EIO is used when the failure sets none.
  errno = 0;
  std::fwrite(text.data(), 1, text.size(), stdout);
  if (std::fflush(stdout) != 0 || std::ferror(stdout))
    return std::string("error writing standard output: ") +
           std::strerror(errno != 0 ? errno : EIO);
  return "";
}

std::string CheckWritable(const char *option, const std::string &file) {
  // Creating with O_EXCL proves the directory is writable, and the file is removed so nothing is
  // left behind.
  int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd >= 0) {
    close(fd);
    unlink(file.c_str());
    return "";
  }
  // If the file already exists, it is opened for writing without O_TRUNC, so its contents stay
  // untouched.
  if (errno == EEXIST) {
    fd = open(file.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd >= 0) {
      close(fd);
      return "";
    }
  }
  return std::string(option) + ": " + file + ": " + std::strerror(errno);
}

} // namespace cli
