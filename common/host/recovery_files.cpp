#include "common/host/recovery_files.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "common/host/file_replace.h"
#include "common/host/files.h"

std::string RecoveryFileName(std::string_view path) {
  return ResolvedName(path) + kRecoverySuffix;
}

bool WriteRecoveryFile(std::string_view path, std::string_view bytes) {
  FileReplacement file;
  if (!file.Begin(path)) return false;
  file.SyncAlways();  // a copy that is to outlast a crash is on the disk first
  return file.Write(bytes) && file.Commit();
}

bool RecoveryIsCurrent(std::string_view recoveryPath, std::string_view path) {
  namespace fs = std::filesystem;
  // A copy that cannot be opened counts as there: it is reported, not
  // passed over.
  std::error_code error;
  const std::string recovery = ResolvePath(recoveryPath);
  if (!fs::exists(recovery, error) || fs::is_directory(recovery, error)) return false;
  const auto recoveryTime = fs::last_write_time(recovery, error);
  if (error) return false;
  const auto fileTime = fs::last_write_time(ResolvePath(path), error);
  if (error) return true;  // no file (yet): the recovery file is all there is
  return recoveryTime >= fileTime;
}
