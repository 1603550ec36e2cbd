#pragma once

namespace cli {

// "linkbudget-cli coverage merge": argv[0] is "merge". Returns the exit
// code; throws nothing but what the standard library may.
int MergeMain(int argc, char **argv);

} // namespace cli
