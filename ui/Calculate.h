#pragma once

#include <array>
#include <string>

// The six field texts in field order: Edit1 transmit power, Edit2 receive
// sensitivity, Edit3 frequency, Edit4 environment loss, Edit5 transmit
// antenna gain, Edit6 receive antenna gain.
using FieldTexts = std::array<std::string, 6>;

struct CalculateOutcome {
  bool emptyField = false;
  // Results, for Label9 and Label10, and the grid distances they show.
  std::string freeSpaceDistance;
  std::string actualDistance;
  float freeSpaceMetres = 0;
  float actualMetres = 0;
  // The empty-field error box.
  std::string errorText;
  std::string errorCaption;
};

// The Calculate command without a window. Writes WorkingValues on the way;
// raises EConvertError, EOverflow or EInvalidOp and catches nothing. A log10
// report goes through rtl::SetLog10ErrorHandler's handler.
CalculateOutcome Calculate(const FieldTexts &texts, bool englishMode);
