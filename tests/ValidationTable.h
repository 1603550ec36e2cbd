#pragma once

// The published validation data's CSV files as the suites read them: cells
// split at the separator (no quoting; a quoted last column may hold commas
// and is never read by index), numbers as std::stod reads them, and a table
// with a header read by column name.

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace validation {

inline std::vector<std::string> Split(const std::string &line, char sep = ',') {
  std::vector<std::string> cells;
  std::stringstream in(line);
  std::string cell;
  while (std::getline(in, cell, sep))
    cells.push_back(cell);
  return cells;
}

inline double Number(const std::string &text) {
  std::size_t used = 0;
  const double value = std::stod(text, &used);
  if (used == 0)
    throw std::runtime_error("not a number: " + text);
  return value;
}

class Table {
public:
  explicit Table(const std::filesystem::path &file) {
    std::ifstream in(file);
    if (!in)
      throw std::runtime_error("cannot read " + file.string());
    std::string line;
    std::getline(in, line);
    const std::vector<std::string> names = Split(line);
    for (std::size_t i = 0; i < names.size(); ++i)
      columns_[names[i]] = i;
    while (std::getline(in, line))
      if (line.find_first_not_of(" \r") != std::string::npos)
        rows_.push_back(Split(line));
  }
  std::size_t Size() const { return rows_.size(); }
  const std::string &Text(std::size_t row, const std::string &column) const {
    return rows_.at(row).at(columns_.at(column));
  }
  double Value(std::size_t row, const std::string &column) const {
    return Number(Text(row, column));
  }
  double Value(std::size_t row, std::size_t column) const {
    return Number(rows_.at(row).at(column));
  }
  int Int(std::size_t row, const std::string &column) const {
    return static_cast<int>(Value(row, column));
  }

private:
  std::map<std::string, std::size_t> columns_;
  std::vector<std::vector<std::string>> rows_;
};

} // namespace validation
