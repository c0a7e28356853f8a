/*
 * Tells from two lines whether a pipe table starts there. Both rows lose their outer blanks and
 * pipes, then one splitter walks them cell by cell: the delimiter row is checked and counted, the
 * header row only counted. The rows are views into the caller's lines, so no text is copied.
 */
#include "common/convert/markdown_tables.h"

#include <cstddef>

namespace {

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The row without its outer pipes; hadPipe tells whether it had any pipe.
std::string_view Inner(std::string_view row, bool& hadPipe) {
  row = Trimmed(row);
  hadPipe = row.find('|') != std::string_view::npos;
  if (!row.empty() && row.front() == '|') row.remove_prefix(1);
  // An escaped pipe at the end belongs to the last cell and stays: "| a \|" becomes " a \|".
  if (!row.empty() && row.back() == '|' && (row.size() < 2 || row[row.size() - 2] != '\\')) {
    row.remove_suffix(1);
  }
  return row;
}

// Calls cell for each cell of an inner row; stops when it returns false.
template <typename Cell>
bool ForEachCell(std::string_view inner, Cell cell) {
  std::size_t start = 0;
  // The round at i == size closes the last cell: "a|b" gives "a" at 1 and "b" at 3.
  for (std::size_t i = 0; i <= inner.size(); ++i) {
    if (i < inner.size() && inner[i] == '\\') {
      ++i;
      continue;
    }
    if (i == inner.size() || inner[i] == '|') {
      if (!cell(Trimmed(inner.substr(start, i - start)))) return false;
      start = i + 1;
    }
  }
  return true;
}

bool IsDelimiterCell(std::string_view cell) {
  if (!cell.empty() && cell.front() == ':') cell.remove_prefix(1);
  if (!cell.empty() && cell.back() == ':') cell.remove_suffix(1);
  // ":" and "::" are empty by now, so a cell needs at least one dash.
  if (cell.empty()) return false;
  for (char c : cell) {
    if (c != '-') return false;
  }
  return true;
}

}  // namespace

bool OpensTable(std::string_view header, std::string_view delimiter) {
  bool headerPipe = false, delimiterPipe = false;
  const std::string_view head = Inner(header, headerPipe);
  const std::string_view delim = Inner(delimiter, delimiterPipe);
  // Without this, "Title" over "---" would match with one cell each.
  if (!headerPipe && !delimiterPipe) return false;
  std::size_t delimiterCells = 0, headerCells = 0;
  if (!ForEachCell(delim, [&](std::string_view cell) {
        ++delimiterCells;
        return IsDelimiterCell(cell);
      })) {
    return false;
  }
  ForEachCell(head, [&](std::string_view) {
    ++headerCells;
    return true;
  });
  return headerCells == delimiterCells;
}
