#include "zweig/output/markdown_formatter.h"

#include <cmark.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "common/convert/markdown_tables.h"
#include "common/host/cp437.h"
#include "common/host/file_replace.h"
#include "common/host/files.h"
#include "common/host/text_file.h"
#include "zweig/output/formatter.h"

namespace {

constexpr char kBlank = ' ';
// The largest Markdown text formatted: it is held whole while it is parsed.
constexpr long long kMaxTextBytes = 16LL * 1024 * 1024;
// Pieces in which lines are read; longer lines are joined again.
constexpr std::size_t kReadPiece = 64 * 1024;
// A list item is filled only when this much of the width is left for it.
constexpr int kNarrowestItem = 10;

struct NodeFree {
  void operator()(cmark_node* node) const { cmark_node_free(node); }
};
using Document = std::unique_ptr<cmark_node, NodeFree>;

// The text as cmark reads it: every line as the glyphs the screen shows,
// ended by a line feed. Line numbers are those of lines.
std::string Utf8Text(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    AppendCp437Glyphs(text, line);
    text += '\n';
  }
  return text;
}

Document Parse(const std::string& utf8) {
  return Document(cmark_parse_document(utf8.data(), utf8.size(), CMARK_OPT_DEFAULT));
}

// The HTML of a document with every run of white space as one blank.
std::string RenderedWithoutSpacing(cmark_node* document) {
  char* html = cmark_render_html(document, CMARK_OPT_DEFAULT);
  std::string out;
  if (html == nullptr) return out;
  bool space = false;
  for (const char* p = html; *p != '\0'; ++p) {
    const char c = *p;
    if (c == ' ' || c == '\n' || c == '\t' || c == '\r') {
      space = true;
      continue;
    }
    if (space && !out.empty()) out += kBlank;
    space = false;
    out += c;
  }
  std::free(html);
  return out;
}

// Without the blanks around it; tabs are part of words, as in the filler.
std::string_view TrimmedBlanks(std::string_view s) {
  while (!s.empty() && s.front() == kBlank) s.remove_prefix(1);
  while (!s.empty() && s.back() == kBlank) s.remove_suffix(1);
  return s;
}

bool AllOf(std::string_view word, char c) {
  return std::all_of(word.begin(), word.end(), [c](char x) { return x == c; });
}

// A word that would open a block (or end the paragraph) at the start of a
// line: list markers, ATX heading marks, a block quote, a fence, an HTML
// block, a rule or a setext underline.
bool OpensBlock(std::string_view word) {
  if (word.empty()) return false;
  const char first = word.front();
  if (first == '>' || first == '<') return true;
  if (word.size() <= 6 && AllOf(word, '#')) return true;
  if (word == "-" || word == "+" || word == "*") return true;
  if (AllOf(word, '=') || AllOf(word, '-') || AllOf(word, '*') || AllOf(word, '_')) return true;
  if (word.starts_with("```") || word.starts_with("~~~")) return true;
  std::size_t digits = 0;
  while (digits < word.size() && word[digits] >= '0' && word[digits] <= '9') ++digits;
  return digits >= 1 && digits <= 9 && word.size() == digits + 1 &&
         (word.back() == '.' || word.back() == ')');
}

// A line of a paragraph that ends in a hard line break: two blanks or a
// backslash that is not itself escaped.
bool EndsInHardBreak(std::string_view line) {
  if (line.size() >= 2 && line.ends_with("  ")) return true;
  std::size_t backslashes = 0;
  while (backslashes < line.size() && line[line.size() - 1 - backslashes] == '\\') ++backslashes;
  return backslashes % 2 == 1;
}

// A byte that no line of the paragraph holds, to join words that must stay
// together; 0 when every candidate is taken.
char FreeGlue(std::string_view text) {
  bool used[32] = {};
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 32) used[b] = true;
  }
  for (unsigned char b : {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x0E, 0x0F, 0x10, 0x11, 0x12,
                          0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1C, 0x1D, 0x1E, 0x1F}) {
    if (!used[b]) return static_cast<char>(b);
  }
  return 0;
}

// Glues the blanks inside code spans (a run of n backticks up to the next
// run of exactly n), so that the filler neither joins nor widens them.
void GlueCodeSpans(std::string& text, char glue) {
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '\\') {
      i += 2;
      continue;
    }
    if (text[i] != '`') {
      ++i;
      continue;
    }
    std::size_t open = i;
    while (i < text.size() && text[i] == '`') ++i;
    const std::size_t length = i - open;
    std::size_t j = i;
    std::size_t close = std::string::npos;
    while (j < text.size()) {
      if (text[j] != '`') {
        ++j;
        continue;
      }
      const std::size_t run = j;
      while (j < text.size() && text[j] == '`') ++j;
      if (j - run == length) {
        close = run;
        break;
      }
    }
    if (close == std::string::npos) continue;  // the backticks stand as they are
    std::replace(text.begin() + static_cast<long>(i), text.begin() + static_cast<long>(close),
                 kBlank, glue);
    i = close + length;
  }
}

// Glues the blanks inside what may be a tag of raw HTML ("<" and a letter,
// "/", "!" or "?", up to the next ">"): attribute values keep their blanks.
void GlueTags(std::string& text, char glue) {
  for (std::size_t i = text.find('<'); i != std::string::npos; i = text.find('<', i + 1)) {
    if (i + 1 >= text.size()) break;
    const char next = text[i + 1];
    const bool tag = (next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z') || next == '/' ||
                     next == '!' || next == '?';
    if (!tag || (i > 0 && text[i - 1] == '\\')) continue;
    const std::size_t close = text.find('>', i);
    if (close == std::string::npos) break;
    std::replace(text.begin() + static_cast<long>(i), text.begin() + static_cast<long>(close),
                 kBlank, glue);
    i = close;
  }
}

// Glues each word that would open a block to the word before it.
void GlueBlockOpeners(std::string& text, char glue) {
  for (std::size_t at = text.find(kBlank); at != std::string::npos;
       at = text.find(kBlank, at + 1)) {
    std::size_t end = at + 1;
    while (end < text.size() && text[end] != kBlank && text[end] != glue) ++end;
    if (OpensBlock(std::string_view(text).substr(at + 1, end - at - 1))) text[at] = glue;
  }
}

// The formatted lines of a paragraph: pieces are its lines without the
// blanks around them; the lines come back without indent or prefix.
std::optional<std::vector<std::string>> FillParagraph(const std::vector<std::string_view>& pieces,
                                                      int width, char alignment) {
  std::string text;
  for (std::string_view piece : pieces) {
    if (piece.empty()) continue;
    if (!text.empty()) text += kBlank;
    text.append(piece);
  }
  const char glue = FreeGlue(text);
  if (glue == 0) return std::nullopt;
  GlueCodeSpans(text, glue);
  GlueTags(text, glue);
  GlueBlockOpeners(text, glue);
  std::vector<std::string> filled =
      FillLines({std::string_view(text)}, static_cast<uint8_t>(width), 0, alignment);
  for (std::string& line : filled) std::replace(line.begin(), line.end(), glue, kBlank);
  return filled;
}

// The lines start..end (1-based) replaced by lines.
struct Replacement {
  int start, end;
  std::vector<std::string> lines;
};

class MarkdownLayout {
 public:
  MarkdownLayout(const std::vector<std::string>& lines, int width, char alignment)
      : lines_(lines), width_(width), alignment_(alignment) {}

  std::vector<Replacement> Plan(cmark_node* document) {
    for (cmark_node* block = cmark_node_first_child(document); block != nullptr;
         block = cmark_node_next(block)) {
      if (cmark_node_get_type(block) == CMARK_NODE_PARAGRAPH) {
        Paragraph(block, "", 0);
      } else if (cmark_node_get_type(block) == CMARK_NODE_LIST) {
        List(block, 0);
      }
    }
    return std::move(plan_);
  }

 private:
  std::string_view Line(int number) const {
    return number >= 1 && static_cast<std::size_t>(number) <= lines_.size()
               ? std::string_view(lines_[static_cast<std::size_t>(number - 1)])
               : std::string_view();
  }

  // Fills a paragraph whose first line starts with prefix (a list item's
  // marker, taken off it and put in front of the first filled line) and
  // whose other lines, like the filled ones after the first, stand behind
  // hang blanks. Without a prefix the first line stands behind them too.
  void Paragraph(cmark_node* paragraph, std::string_view prefix, int hang) {
    const int start = cmark_node_get_start_line(paragraph);
    const int end = cmark_node_get_end_line(paragraph);
    if (start < 1 || end < start || static_cast<std::size_t>(end) > lines_.size()) return;
    const std::string_view first = Line(start);
    if (first.size() < prefix.size()) return;
    std::vector<std::string_view> pieces;
    for (int n = start; n <= end; ++n) {
      std::string_view line = Line(n);
      if (n == start) line.remove_prefix(prefix.size());
      if (n < end && EndsInHardBreak(line)) return;
      pieces.push_back(TrimmedBlanks(line));
    }
    if (pieces.front().starts_with('[') && pieces.front().find("]:") != std::string_view::npos) {
      return;  // link reference definitions keep their lines
    }
    if (pieces.size() >= 2 && OpensTable(pieces[0], pieces[1])) return;
    const int room = width_ - hang;
    if (room < kNarrowestItem && hang > 0) return;
    std::optional<std::vector<std::string>> filled =
        FillParagraph(pieces, std::max(room, 1), alignment_);
    if (!filled || filled->empty()) return;
    const std::string indent(static_cast<std::size_t>(hang), kBlank);
    for (std::size_t i = 0; i < filled->size(); ++i) {
      (*filled)[i].insert(0, i == 0 && !prefix.empty() ? std::string(prefix) : indent);
    }
    plan_.push_back({start, end, std::move(*filled)});
  }

  // The marker of the item on its first line: blanks, a bullet or a number
  // with "." or ")", and one to four blanks; empty when the line does not
  // start so (a tab among them, a marker the item shares with another).
  static std::string_view MarkerPrefix(std::string_view line) {
    std::size_t i = 0;
    while (i < line.size() && line[i] == kBlank) ++i;
    if (i >= line.size()) return {};
    if (line[i] == '-' || line[i] == '+' || line[i] == '*') {
      ++i;
    } else {
      const std::size_t digits = i;
      while (i < line.size() && line[i] >= '0' && line[i] <= '9') ++i;
      if (i == digits || i - digits > 9 || i >= line.size() || (line[i] != '.' && line[i] != ')')) {
        return {};
      }
      ++i;
    }
    const std::size_t marker = i;
    while (i < line.size() && line[i] == kBlank) ++i;
    if (i == marker || i - marker > 4 || i >= line.size() || line[i] == '\t') return {};
    return line.substr(0, i);
  }

  void List(cmark_node* list, int parentLine) {
    for (cmark_node* item = cmark_node_first_child(list); item != nullptr;
         item = cmark_node_next(item)) {
      const int line = cmark_node_get_start_line(item);
      // An item whose marker shares its line with the item around it is
      // left as it is.
      if (line == parentLine) continue;
      const std::string_view prefix = MarkerPrefix(Line(line));
      if (prefix.empty()) continue;
      const int hang = static_cast<int>(prefix.size());
      for (cmark_node* block = cmark_node_first_child(item); block != nullptr;
           block = cmark_node_next(block)) {
        const cmark_node_type type = cmark_node_get_type(block);
        if (type == CMARK_NODE_PARAGRAPH) {
          const bool onMarkerLine = cmark_node_get_start_line(block) == line;
          Paragraph(block, onMarkerLine ? prefix : std::string_view(), hang);
        } else if (type == CMARK_NODE_LIST) {
          List(block, line);
        }
      }
    }
  }

  const std::vector<std::string>& lines_;
  const int width_;
  const char alignment_;
  std::vector<Replacement> plan_;
};

}  // namespace

std::optional<std::vector<std::string>> FormatMarkdownLines(const std::vector<std::string>& lines,
                                                            uint8_t width, char alignment) {
  const char align = alignment == 'B' || alignment == 'b' ? 'B' : 'L';
  const std::string before = Utf8Text(lines);
  Document document = Parse(before);
  if (document == nullptr) return std::nullopt;
  MarkdownLayout layout(lines, width, align);
  std::vector<Replacement> plan = layout.Plan(document.get());

  std::vector<std::string> out;
  out.reserve(lines.size());
  std::size_t next = 0;  // the next line to copy, 0-based
  for (Replacement& r : plan) {
    const auto start = static_cast<std::size_t>(r.start - 1);
    if (start < next) return std::nullopt;  // overlapping blocks: never from cmark
    out.insert(out.end(), lines.begin() + static_cast<long>(next),
               lines.begin() + static_cast<long>(start));
    for (std::string& line : r.lines) out.push_back(std::move(line));
    next = static_cast<std::size_t>(r.end);
  }
  out.insert(out.end(), lines.begin() + static_cast<long>(next), lines.end());

  // What the text says must not change, only where its lines break.
  Document after = Parse(Utf8Text(out));
  if (after == nullptr ||
      RenderedWithoutSpacing(after.get()) != RenderedWithoutSpacing(document.get())) {
    return std::nullopt;
  }
  return out;
}

bool FormatMarkdownFile(std::string_view directory, std::string_view fileName, uint8_t width,
                        char alignment, ReplacementBatch* batch) {
  if (!IsBareFileName(fileName)) return false;
  std::string textPath(directory);
  textPath.append(fileName);
  if (!FileExists(textPath) || FileSize(textPath) > kMaxTextBytes) return false;
  if (batch != nullptr && batch->Holds(textPath)) return false;

  TextReader reader;
  if (!reader.Open(textPath)) return false;
  std::vector<std::string> lines;
  std::string piece;
  bool continues = false;
  while (reader.ReadLine(piece, kReadPiece)) {
    if (continues) {
      lines.back() += piece;
    } else {
      lines.push_back(piece);
    }
    continues = reader.LineContinues();
  }
  const bool readFailed = reader.Error();
  if (!reader.Close() || readFailed) return false;

  const std::optional<std::vector<std::string>> formatted =
      FormatMarkdownLines(lines, width, alignment);
  if (!formatted) return false;
  TextWriter writer;
  if (!writer.Create(textPath)) return false;
  for (const std::string& line : *formatted) writer.WriteLine(line);
  if (batch != nullptr) return batch->Add(writer.Replacement());
  return writer.Close();
}

bool FormatTextFile(TextKind kind, std::string_view directory, std::string_view fileName,
                    uint8_t width, uint8_t indent, char alignment, ReplacementBatch* batch) {
  if (kind == TextKind::Plain) {
    return FormatFile(directory, fileName, width, indent, alignment, batch);
  }
  return FormatMarkdownFile(directory, fileName, width, alignment, batch);
}
