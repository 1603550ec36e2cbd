#include "Calculate.h"

#include "engine/LinkBudget.h"
#include "rtl/Convert.h"
#include "rtl/Numeric.h"

namespace {

CalculateOutcome Distances() {
  CalculateOutcome outcome;
  ComputeLinkBudget();
  const float freeSpace = SearchDistance(WorkingValues.FreeSpaceLogDistance);
  const float actual = SearchDistance(WorkingValues.ActualLogDistance);
  outcome.freeSpaceMetres = freeSpace;
  outcome.actualMetres = actual;
  outcome.freeSpaceDistance = rtl::FloatToStrFixed0(freeSpace);
  outcome.actualDistance = rtl::FloatToStrFixed0(actual);
  return outcome;
}

} // namespace

float ConvertField(const std::string &text) {
  return rtl::StoreSingle(rtl::StrToFloat(text));
}

CalculateOutcome Calculate(const FieldTexts &texts, Language language) {
  for (const std::string &text : texts) {
    if (text.empty()) {
      CalculateOutcome outcome;
      outcome.emptyField = true;
      outcome.errorText = language == Language::English
                              ? "Input data out of range!"
                              : "输入错误!";
      outcome.errorCaption = "Error";
      return outcome;
    }
  }

  // Each value is stored before the next text is read; Edit4 comes last.
  WorkingValues.TxPower = ConvertField(texts[0]);
  WorkingValues.RxSensitivity = ConvertField(texts[1]);
  WorkingValues.Frequency = ConvertField(texts[2]);
  WorkingValues.TxAntennaGain = ConvertField(texts[4]);
  WorkingValues.RxAntennaGain = ConvertField(texts[5]);
  WorkingValues.EnvironmentLoss = ConvertField(texts[3]);
  return Distances();
}

CalculateOutcome CalculateConverted(const FieldValues &values) {
  WorkingValues.TxPower = values[0];
  WorkingValues.RxSensitivity = values[1];
  WorkingValues.Frequency = values[2];
  WorkingValues.TxAntennaGain = values[4];
  WorkingValues.RxAntennaGain = values[5];
  WorkingValues.EnvironmentLoss = values[3];
  return Distances();
}
