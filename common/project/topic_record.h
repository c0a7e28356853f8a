// The record of one topic: 185 bytes, stored unchanged as one record of
// NAME.TRE and held as the data block of its tree node. Strings are a length
// byte followed by the characters (CP437); numbers are little-endian.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

static_assert(std::endian::native == std::endian::little,
              "TopicRecord holds its numbers in host order, which must be little-endian");

constexpr std::size_t kTopicRecordSize = 185;
constexpr std::size_t kMaxHeading = 160;
constexpr std::size_t kMaxFileName = 12;

struct __attribute__((packed)) TopicRecord {
  uint8_t heading[1 + kMaxHeading];    // at 0
  uint8_t fileName[1 + kMaxFileName];  // at 161: linked file, bare name, upper case; empty = none
  uint16_t editColumn;                 // at 174: editor cursor column when the file was left
  uint16_t editLine;                   // at 176: editor cursor line (1-based)
  uint16_t editRow;                    // at 178: screen row of the cursor in the editor window
  uint8_t width;                       // at 180: text width for formatting
  uint8_t indent;                      // at 181: blanks at every paragraph start
  char alignment;                      // at 182: 'L', 'R', 'C' or 'B'
  uint8_t newPage;                     // at 183: 0 or 1
  uint8_t format;                      // at 184: 0 or 1
};

static_assert(sizeof(TopicRecord) == kTopicRecordSize);
static_assert(offsetof(TopicRecord, heading) == 0);
static_assert(offsetof(TopicRecord, fileName) == 161);
static_assert(offsetof(TopicRecord, editColumn) == 174);
static_assert(offsetof(TopicRecord, editLine) == 176);
static_assert(offsetof(TopicRecord, editRow) == 178);
static_assert(offsetof(TopicRecord, width) == 180);
static_assert(offsetof(TopicRecord, indent) == 181);
static_assert(offsetof(TopicRecord, alignment) == 182);
static_assert(offsetof(TopicRecord, newPage) == 183);
static_assert(offsetof(TopicRecord, format) == 184);

// A new topic: the heading (cut to 160 characters), no file, editor position
// 1/1/1, width 63, indent 0, alignment 'B', no new page, formatting allowed.
// Unused bytes are zero.
TopicRecord NewTopicRecord(std::string_view heading);

// The strings of a record. A length byte larger than its field is read as the
// field's maximum. Setting cuts to the maximum and zeroes the rest of the field.
std::string TopicHeading(const TopicRecord& record);
void SetTopicHeading(TopicRecord& record, std::string_view heading);
std::string TopicFileName(const TopicRecord& record);
void SetTopicFileName(TopicRecord& record, std::string_view fileName);

// The record held by a node's data block (or the tree cursor's data).
inline TopicRecord& AsTopic(uint8_t* data) {
  return *reinterpret_cast<TopicRecord*>(data);
}
