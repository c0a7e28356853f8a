// Unpacking the files a program carries (see payload.h) into a folder,
// never over anything that is there already.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/package/payload.h"

namespace package {

enum class UnpackOutcome {
  Written,  // every file of the part was written
  Refused,  // a file of the part exists already (in any letter case): nothing written
  Failed,   // writing failed: what this run had written of the part is removed again
};

// One line of the report, in CP437 (paths converted from the host's UTF-8).
using ReportLine = std::function<void(const std::string&)>;

// Unpacks the entries whose path begins with prefix + "/" (all entries when
// prefix is empty) into folder, the prefix taken off. The folder and the
// folders inside it are created as needed. Reports every file written,
// every file that was in the way and every failure. A part without entries
// counts as written.
UnpackOutcome UnpackPart(const std::vector<PayloadEntry>& entries, const std::string& prefix,
                         const std::string& folder, const ReportLine& report);

// A folder given in the host's bytes as an absolute host path, without "."
// and ".." parts and without a final "/" (found in any letter case where it
// exists).
std::string AbsoluteFolder(const std::string& folder);

// Writes one new file (never over an existing one); false when it exists or
// the write fails, in which case nothing of it is left behind.
bool WriteNewFile(const std::string& path, const std::string& bytes, unsigned mode);

}  // namespace package
