// Recovery files: copies of work not yet saved, kept beside the file they
// stand for under a name that no data format uses.
#pragma once

#include <string>
#include <string_view>

// A recovery file is named like the file it stands for (as that is found on
// disk) with this appended: KAP1.TXT -> KAP1.TXT.~ZW.
inline constexpr char kRecoverySuffix[] = ".~ZW";

// The recovery file of path.
std::string RecoveryFileName(std::string_view path);

// Writes bytes to path as every file is replaced (FileReplacement): through
// a scratch file beside it, which replaces the file in one rename once it is
// written, flushed to the disk and closed. False on any failure; the old
// file then stays as it was and no scratch file is left.
bool WriteRecoveryFile(std::string_view path, std::string_view bytes);

// True when the recovery file exists and is not older than the file it
// stands for, or that file does not exist.
bool RecoveryIsCurrent(std::string_view recoveryPath, std::string_view path);
