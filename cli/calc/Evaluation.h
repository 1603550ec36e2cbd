#pragma once

#include "calculate/Calculate.h"
#include "engine/LinkBudget.h"
#include "planning/Planning.h"

#include <string>
#include <vector>

namespace cli {

enum class DistanceStatus { Ok, AtCap, BelowGrid, Error };
const char *StatusName(DistanceStatus status);

struct Planning {
  bool at = false;
  double atMetres = 0;
  double fadeMarginDb = 10;
};

// What one calculation gives: the inputs as given, the grid distances or
// the failure, and the planning figures.
struct Record {
  FieldTexts inputs;
  std::vector<std::string> passedOn; // a batch's other columns, as given
  long long line = 0;                // the batch input line, from 1
  bool failed = false;
  std::string error;
  CalculateOutcome outcome;
  TWorkingValues values = {};
  DistanceStatus freeSpaceStatus = DistanceStatus::Error;
  DistanceStatus actualStatus = DistanceStatus::Error;
  // 10^log distance, uncapped: how far the budget itself reaches.
  double freeSpaceBudgetMetres = 0;
  double actualBudgetMetres = 0;
  double freeSpaceFresnel = 0;
  double actualFresnel = 0;
  // With --at; margins as printed (0.01), so the verdict matches them:
  double pathLoss = 0;
  double freeSpaceMargin = 0;
  double actualMargin = 0;
  double atFresnel = 0;
  planning::Verdict verdict = planning::Verdict::Unknown;
};

// Runs Calculate on the record's inputs. A failure becomes the record's
// error, naming the figure that failed ("frequency: must be above 0 MHz")
// or the budget; a logarithm's report is such a failure.
void Evaluate(Record &record, const Planning &planning);

} // namespace cli
