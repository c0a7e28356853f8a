/*
 * Packs entries into a ZIP container held in memory and then copies it out in blocks. Begin must
 * succeed first; the Add functions only register sources with libzip, and Write makes zip_close
 * read and compress them all. Entries from memory are copied at once, while ranges are fetched
 * through the ReadRange callback during zip_close. After a successful zip_close the archive is
 * gone, and further calls to add or write return false.
 */
#include "tools/zwexport/zip_package.h"

#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/host/file_replace.h"

namespace {

// A range of a scratch file as a source of libzip: read from the start,
// once per packing.
struct Range {
  const AnonymousFile* file;
  std::uint64_t offset, length, at;
  std::time_t mtime;
  zip_error_t error;
};

// The callback of libzip for one Range: a count or 0 means success, -1 an error whose details
// libzip then asks for with ZIP_SOURCE_ERROR.
zip_int64_t ReadRange(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
  Range* range = static_cast<Range*>(state);
  switch (command) {
    case ZIP_SOURCE_OPEN:
      range->at = 0;
      return 0;
    case ZIP_SOURCE_READ: {
      const std::uint64_t rest = range->length - range->at;
      // Stops at the end of the range, not of the file: with 100 bytes left and room for 8192, 100
      // are read. The next call finds none left and returns 0, the end of the data.
      const std::uint64_t want = length < rest ? length : rest;
      std::uint64_t got = 0;
      while (got < want) {
        const long long n =
            range->file->ReadAt(range->offset + range->at + got, static_cast<char*>(data) + got,
                                static_cast<std::size_t>(want - got));
        // The end of the file counts as an error here too, because the range promised more bytes.
        if (n <= 0) {
          zip_error_set(&range->error, ZIP_ER_READ, 0);
          return -1;
        }
        got += static_cast<std::uint64_t>(n);
      }
      range->at += got;
      return static_cast<zip_int64_t>(got);
    }
    case ZIP_SOURCE_CLOSE:
      return 0;
    case ZIP_SOURCE_STAT: {
      zip_stat_t* st = static_cast<zip_stat_t*>(data);
      zip_stat_init(st);
      st->size = range->length;
      st->mtime = range->mtime;
      st->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
      return sizeof *st;
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&range->error, data, length);
    case ZIP_SOURCE_FREE:
      // The source owns its Range, so this command is where it is released; nothing may use it
      // afterwards.
      zip_error_fini(&range->error);
      delete range;
      return 0;
    case ZIP_SOURCE_SUPPORTS:
      return ZIP_SOURCE_SUPPORTS_READABLE;
    default:
      zip_error_set(&range->error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

}  // namespace

ZipPackage::~ZipPackage() {
  if (archive_ != nullptr) zip_discard(archive_);
  if (target_ != nullptr) zip_source_free(target_);
}

bool ZipPackage::Begin(std::time_t mtime) {
  mtime_ = mtime;
  zip_error_t error;
  zip_error_init(&error);
  target_ = zip_source_buffer_create(nullptr, 0, 0, &error);
  if (target_ != nullptr) {
    // The archive takes over one reference and target_ keeps the other, so the packed bytes can
    // still be read after zip_close.
    zip_source_keep(target_);
    archive_ = zip_open_from_source(target_, ZIP_TRUNCATE, &error);
  }
  zip_error_fini(&error);
  return archive_ != nullptr;
}

bool ZipPackage::Added(long long index, bool store) {
  if (index < 0) return false;
  const auto at = static_cast<zip_uint64_t>(index);
  if (zip_file_set_mtime(archive_, at, mtime_, 0) != 0) return false;
  return zip_set_file_compression(archive_, at, store ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0) == 0;
}

bool ZipPackage::AddBuffer(const std::string& name, std::string_view bytes, bool store) {
  if (archive_ == nullptr) return false;
  // From malloc because libzip releases the buffer with free (the last argument below). The extra
  // byte keeps an empty part from asking for zero bytes, which may yield null.
  void* copy = std::malloc(bytes.size() + 1);
  if (copy == nullptr) return false;
  std::memcpy(copy, bytes.data(), bytes.size());
  zip_source_t* source = zip_source_buffer(archive_, copy, bytes.size(), 1);
  if (source == nullptr) {
    std::free(copy);
    return false;
  }
  const zip_int64_t index = zip_file_add(archive_, name.c_str(), source, ZIP_FL_ENC_UTF_8);
  // libzip owns the source only once the entry is added; on failure it is still ours. Added then
  // turns the negative index into false.
  if (index < 0) zip_source_free(source);
  return Added(index, store);
}

bool ZipPackage::AddRange(const std::string& name, const AnonymousFile& file, std::uint64_t offset,
                          std::uint64_t length) {
  if (archive_ == nullptr) return false;
  Range* range = new Range{&file, offset, length, 0, mtime_, {}};
  zip_error_init(&range->error);
  zip_source_t* source = zip_source_function(archive_, ReadRange, range);
  if (source == nullptr) {
    zip_error_fini(&range->error);
    delete range;
    return false;
  }
  const zip_int64_t index = zip_file_add(archive_, name.c_str(), source, ZIP_FL_ENC_UTF_8);
  if (index < 0) zip_source_free(source);
  return Added(index, false);
}

bool ZipPackage::Write(FileReplacement& out) {
  if (archive_ == nullptr) return false;
  const int closed = zip_close(archive_);
  if (closed != 0) return false;  // the archive stays for the destructor
  // A successful zip_close has freed the archive; the destructor must not discard it again.
  archive_ = nullptr;
  if (zip_source_open(target_) != 0) return false;
  std::vector<char> buffer(256 * 1024);
  bool ok = true;
  for (;;) {
    const zip_int64_t n = zip_source_read(target_, buffer.data(), buffer.size());
    if (n < 0) {
      ok = false;
      break;
    }
    if (n == 0) break;
    if (!out.Write(buffer.data(), static_cast<std::size_t>(n))) {
      ok = false;
      break;
    }
  }
  zip_source_close(target_);
  return ok;
}
