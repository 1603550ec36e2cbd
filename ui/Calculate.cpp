#include "Calculate.h"

#include "engine/LinkBudget.h"
#include "rtl/Convert.h"
#include "rtl/Numeric.h"

namespace {

float Convert(const std::string &text) {
  return rtl::StoreSingle(rtl::StrToFloat(text));
}

} // namespace

CalculateOutcome Calculate(const FieldTexts &texts, bool englishMode) {
  CalculateOutcome outcome;
  for (const std::string &text : texts) {
    if (text.empty()) {
      outcome.emptyField = true;
      outcome.errorText =
          englishMode ? "Input data out of range!" : "输入错误!";
      outcome.errorCaption = "Error";
      return outcome;
    }
  }

  // Each value is stored before the next text is read; Edit4 comes last.
  WorkingValues.TxPower = Convert(texts[0]);
  WorkingValues.RxSensitivity = Convert(texts[1]);
  WorkingValues.Frequency = Convert(texts[2]);
  WorkingValues.TxAntennaGain = Convert(texts[4]);
  WorkingValues.RxAntennaGain = Convert(texts[5]);
  WorkingValues.EnvironmentLoss = Convert(texts[3]);

  ComputeLinkBudget();
  const float freeSpace = SearchDistance(WorkingValues.FreeSpaceLogDistance);
  const float actual = SearchDistance(WorkingValues.ActualLogDistance);
  outcome.freeSpaceMetres = freeSpace;
  outcome.actualMetres = actual;
  outcome.freeSpaceDistance = rtl::FloatToStrFixed0(freeSpace);
  outcome.actualDistance = rtl::FloatToStrFixed0(actual);
  return outcome;
}
