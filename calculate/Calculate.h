#pragma once

#include <array>
#include <string>

// The six field texts in field order: Edit1 transmit power, Edit2 receive
// sensitivity, Edit3 frequency, Edit4 environment loss, Edit5 transmit
// antenna gain, Edit6 receive antenna gain.
using FieldTexts = std::array<std::string, 6>;

// The six figures as Calculate stores them, in field order.
using FieldValues = std::array<float, 6>;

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

// The language of the empty-field box.
enum class Language { Chinese, English };

// The Calculate command without a window. Writes WorkingValues on the way;
// raises EConvertError, EOverflow or EInvalidOp and catches nothing. A log10
// report goes through rtl::SetLog10ErrorHandler's handler.
CalculateOutcome Calculate(const FieldTexts &texts, Language language);

// One field's text as Calculate stores it; raises EConvertError or
// EOverflow. Calculate converts the fields in the order 0, 1, 2, 4, 5, 3.
float ConvertField(const std::string &text);

// Calculate once every field has converted: the same results from the same
// values, for a caller that converted them itself to name a failing field.
CalculateOutcome CalculateConverted(const FieldValues &values);
