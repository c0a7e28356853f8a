/*
 * Fills new topic records and moves their two strings in and out of fixed-size fields. Both
 * strings pass through GetField and SetField, which bound the length by the field's maximum, so a
 * damaged length byte cannot lead a read past its field.
 */
#include "common/project/topic_record.h"

#include <algorithm>
#include <cstring>

namespace {

std::string GetField(const uint8_t* field, std::size_t maxLen) {
  std::size_t len = std::min<std::size_t>(field[0], maxLen);
  return std::string(reinterpret_cast<const char*>(field + 1), len);
}

void SetField(uint8_t* field, std::size_t maxLen, std::string_view text) {
  std::size_t len = std::min(text.size(), maxLen);
  // The field is cleared before the copy, so text must not point into it. "ab" in a field of
  // maximum 12 becomes 2, 'a', 'b' and ten zeros.
  std::memset(field, 0, maxLen + 1);
  field[0] = static_cast<uint8_t>(len);
  std::memcpy(field + 1, text.data(), len);
}

}  // namespace

TopicRecord NewTopicRecord(std::string_view heading) {
  TopicRecord record;
  std::memset(&record, 0, sizeof record);
  SetTopicHeading(record, heading);
  record.editColumn = 1;
  record.editLine = 1;
  record.editRow = 1;
  record.width = 63;
  record.indent = 0;
  record.alignment = 'B';
  record.newPage = 0;
  record.format = 1;
  return record;
}

std::string TopicHeading(const TopicRecord& record) {
  return GetField(record.heading, kMaxHeading);
}

void SetTopicHeading(TopicRecord& record, std::string_view heading) {
  SetField(record.heading, kMaxHeading, heading);
}

std::string TopicFileName(const TopicRecord& record) {
  return GetField(record.fileName, kMaxFileName);
}

void SetTopicFileName(TopicRecord& record, std::string_view fileName) {
  SetField(record.fileName, kMaxFileName, fileName);
}
