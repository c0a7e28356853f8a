// The command line of the programs: UTF-8 on the host, CP437 inside.
#pragma once

#include <string>
#include <vector>

// argv[1..] in CP437, converted as HostTextToCp437 converts (common/host/
// cp437.h): a name typed in UTF-8 takes its CP437 spelling, and one that is
// not UTF-8 or holds a character CP437 lacks keeps its bytes, so that an
// existing file of that name is still found.
std::vector<std::string> ProgramArguments(int argc, char** argv);
