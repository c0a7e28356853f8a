// Unpacking the files a program carries (see payload.h) into a folder,
// never over anything that is there already and never through a symbolic
// link below that folder.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/package/payload.h"

namespace package {

enum class UnpackOutcome {
  Written,   // every file of the part was written
  Refused,   // a file of the part exists already (in any letter case): nothing written
  Rejected,  // a file of the part is damaged, or a link of it leads out of the
             // folder: nothing written
  Failed,    // writing failed: what this run had written of the part is removed again
};

// One line of the report, in CP437 (paths converted from the host's UTF-8).
using ReportLine = std::function<void(const std::string&)>;

// Reads the files the running program carries. False, with one line
// reported, when they are damaged or there are none (the line none).
bool ReadOwnPayload(std::vector<PayloadEntry>& entries, const std::string& none,
                    const ReportLine& report);

// Unpacks the entries whose path begins with prefix + "/" (all entries when
// prefix is empty) into folder, the prefix taken off. The folder and the
// folders inside it are created as needed. Below the folder nothing is
// entered or written through a symbolic link: a link where the part needs a
// folder is in the way, and a link the part carries may only lead down from
// where it lies (a relative target without "." or ".." parts). Reports
// every file written, every file that was in the way, every damaged file
// and every failure. A part without entries counts as written.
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
