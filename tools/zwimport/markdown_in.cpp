#include "tools/zwimport/markdown_in.h"

#include <cmark.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/convert/heading_numbers.h"
#include "tools/zwimport/parser_memory.h"

namespace zwimport {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// The offset just past the end of the line that holds offset at - 1 (at
// itself when it is 0 or past the end): lines end in LF, CR LF or CR, as
// cmark counts them.
std::size_t LineEndFrom(std::string_view bytes, std::size_t at) {
  if (at == 0 || at >= bytes.size()) return std::min(at, bytes.size());
  const char* from = bytes.data() + at - 1;
  const std::size_t left = bytes.size() - (at - 1);
  const auto* lf = static_cast<const char*>(std::memchr(from, '\n', left));
  const std::size_t lfAt = lf == nullptr ? left : static_cast<std::size_t>(lf - from);
  if (const auto* cr = static_cast<const char*>(std::memchr(from, '\r', lfAt))) {
    const std::size_t i = static_cast<std::size_t>(cr - bytes.data());
    return i + 1 < bytes.size() && bytes[i + 1] == '\n' ? i + 2 : i + 1;
  }
  return lf == nullptr ? bytes.size() : at + lfAt;
}

// A line without its end.
std::string_view LineContent(std::string_view line) {
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool IsBlankLine(std::string_view line) {
  return Trimmed(LineContent(line)).empty();
}

// The content of an ATX heading line as written: without the indent, the
// opening hashes, the closing sequence and the blanks around them.
std::string AtxHeadingText(std::string_view line) {
  std::string_view text = LineContent(line);
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.front() == '#') text.remove_prefix(1);
  text = Trimmed(text);
  std::size_t hashes = text.size();
  while (hashes > 0 && text[hashes - 1] == '#') --hashes;
  if (hashes < text.size() && (hashes == 0 || IsBlank(text[hashes - 1]))) {
    text = Trimmed(text.substr(0, hashes));
  }
  return std::string(text);
}

// A setext heading's underline: a run of "=" or of "-", indented by three
// blanks at most, blanks after it.
bool IsSetextUnderline(std::string_view line) {
  line = LineContent(line);
  std::size_t at = 0;
  while (at < line.size() && at < 3 && line[at] == ' ') ++at;
  if (at == line.size() || (line[at] != '=' && line[at] != '-')) return false;
  const char mark = line[at];
  while (at < line.size() && line[at] == mark) ++at;
  return Trimmed(line.substr(at)).empty();
}

// A setext heading at the start of lines: each of its lines trimmed,
// joined by a blank; end gets the end of its underline, the first line
// after the first that is one (a paragraph line that was one would have
// ended it there).
std::string SetextHeadingText(std::string_view lines, std::size_t& end) {
  std::string text;
  end = lines.size();
  bool first = true;
  for (std::size_t at = 0; at < lines.size();) {
    const std::size_t next = LineEndFrom(lines, at + 1);
    const std::string_view line = lines.substr(at, next - at);
    if (!first && IsSetextUnderline(line)) {
      end = next;
      break;
    }
    first = false;
    const std::string_view content = Trimmed(LineContent(line));
    if (!text.empty() && !content.empty()) text += ' ';
    text += content;
    at = next;
  }
  return text;
}

// A paragraph whose line breaks mean nothing: no hard line break in it.
bool IsFlowingParagraph(cmark_node* node) {
  if (cmark_node_get_type(node) != CMARK_NODE_PARAGRAPH) return false;
  bool flowing = true;
  cmark_iter* it = cmark_iter_new(node);
  for (cmark_event_type ev; flowing && (ev = cmark_iter_next(it)) != CMARK_EVENT_DONE;) {
    if (cmark_node_get_type(cmark_iter_get_node(it)) == CMARK_NODE_LINEBREAK) flowing = false;
  }
  cmark_iter_free(it);
  return flowing;
}

// A run of whole lines parsed on its own. It begins where the whole
// document's parser stands at the top level with nothing open (the start,
// or the first line of a top-level block), so its blocks are the
// document's; only its last top-level block may go on past its end.
struct Piece {
  cmark_mem* memory;
  std::string_view bytes;
  cmark_node* document;
  bool inside = false;  // it begins behind the document's start
};

// The document is UTF-8 when it comes here (zwimport converts any other),
// so cmark need not check it again.
void ParsePiece(void* context) {
  auto* piece = static_cast<Piece*>(context);
  cmark_parser* parser = cmark_parser_new_with_mem(CMARK_OPT_DEFAULT, piece->memory);
  std::string_view bytes = piece->bytes;
  // cmark leaves out a byte order mark at the start of what it is fed, as
  // the document's own; behind the document's start it is a character. A
  // piece beginning with one there is fed another character that cmark
  // takes as it takes that one (a zero-width space: no blank, no
  // punctuation) in its place.
  if (piece->inside && bytes.starts_with("\xEF\xBB\xBF")) {
    cmark_parser_feed(parser, "\xE2\x80\x8B", 3);
    bytes.remove_prefix(3);
  }
  cmark_parser_feed(parser, bytes.data(), bytes.size());
  piece->document = cmark_parser_finish(parser);
  cmark_parser_free(parser);
}

// The offsets of a piece's lines, asked for in order.
class LineIndex {
 public:
  explicit LineIndex(std::string_view bytes) : bytes_(bytes) {}
  // Where line (1 for the first) begins; the piece's end past its last.
  std::size_t Start(int line) {
    while (line_ < line && at_ < bytes_.size()) {
      at_ = LineEndFrom(bytes_, at_ + 1);
      ++line_;
    }
    return at_;
  }

 private:
  std::string_view bytes_;
  int line_ = 1;
  std::size_t at_ = 0;
};

// A heading of the top level, by offsets into the document.
struct HeadingPlace {
  std::size_t start = 0, end = 0;  // its lines, the last one's end included
  std::size_t keep = 0;            // its text goes on to here at least
  bool any = false;                // a block is under it
  bool fill = false;               // every block under it is a flowing paragraph
};

// The topics of the document, heading by heading. Each topic's text is
// final once the next heading is read (or the document's end): ready is
// told it then, in the order of the topics.
class OutlineBuilder {
 public:
  OutlineBuilder(ImportedOutline& outline, std::string_view preambleHeading, std::size_t begin,
                 const TextReady& ready)
      : outline_(outline), preambleHeading_(preambleHeading), begin_(begin), ready_(ready) {}

  // A heading that begins rest, at offset start of the document.
  void Heading(cmark_node* node, std::string_view rest, std::size_t start) {
    EndText(start);
    ImportedTopic topic;
    // An ATX heading is one line; a setext heading two at least.
    const bool atx = cmark_node_get_start_line(node) >= cmark_node_get_end_line(node);
    std::size_t end = LineEndFrom(rest, 1);
    topic.heading = atx ? AtxHeadingText(rest.substr(0, end)) : SetextHeadingText(rest, end);
    int mark = cmark_node_get_heading_level(node);
    if (mark == 6 && outline_.numberedHeadings) {
      mark = std::clamp(LeadingNumberParts(topic.heading), 6, kMaxLevel);
    }
    while (!open_.empty() && open_.back() >= mark) open_.pop_back();
    open_.push_back(mark);
    topic.level = static_cast<int>(open_.size());
    outline_.topics.push_back(std::move(topic));
    places_.push_back({start, start + end, start + end});
  }
  // Any other block of the top level, under the topic read last (or the
  // preamble).
  void Block(cmark_node* node) {
    bool& fill = places_.empty() ? preambleFill_ : places_.back().fill;
    bool& any = places_.empty() ? preambleAny_ : places_.back().any;
    if (!any) fill = true;
    any = true;
    if (fill && !IsFlowingParagraph(node)) fill = false;
  }
  // The text of the topic read last goes on to offset end, blank lines
  // and all.
  void KeepTo(std::size_t end) {
    if (places_.empty()) {
      preambleEnd_ = std::max(preambleEnd_, end);
    } else {
      places_.back().keep = std::max(places_.back().keep, end);
    }
  }

  // The last topic's text goes on to the end; the preamble becomes the
  // first topic where it has a text.
  void Finish() {
    EndText(outline_.texts.size());
    for (std::size_t i = 0; i < places_.size(); ++i) {
      outline_.topics[i].fill = places_[i].fill && outline_.topics[i].hasText;
    }
    if (preamble_.hasText) {
      std::vector<ImportedTopic> topics;
      topics.reserve(outline_.topics.size() + 1);
      topics.push_back(std::move(preamble_));
      std::move(outline_.topics.begin(), outline_.topics.end(), std::back_inserter(topics));
      outline_.topics = std::move(topics);
    }
  }

 private:
  // The text of the topic read last (the preamble before the first
  // heading) ends where the next heading begins, at offset next: the lines
  // between its heading and that one, without the blank lines at either
  // end (but those a block holds, as an unclosed code fence at the end of
  // the document does) and the last line end.
  void EndText(std::size_t next) {
    bool ready = false;
    ImportedTopic* topic = nullptr;
    if (places_.empty()) {
      preamble_.heading = preambleHeading_;
      preamble_.fill = preambleFill_;
      ready = SetText(preamble_, begin_, next, preambleEnd_);
      topic = &preamble_;
    } else {
      const HeadingPlace& place = places_.back();
      topic = &outline_.topics[places_.size() - 1];
      ready = SetText(*topic, place.end, next, place.keep);
    }
    if (ready && ready_) ready_(outline_.Text(*topic));
  }

  bool SetText(ImportedTopic& topic, std::size_t from, std::size_t to, std::size_t keep) {
    const std::string_view source = outline_.texts;
    while (from < to) {
      const std::size_t end = std::min(LineEndFrom(source, from + 1), to);
      if (!IsBlankLine(source.substr(from, end - from))) break;
      from = end;
    }
    // Back over blank lines, line by line from the end.
    std::size_t last = to;
    while (last > from && last > keep) {
      std::size_t start = last;
      if (start > from && source[start - 1] == '\n') --start;
      if (start > from && source[start - 1] == '\r') --start;
      while (start > from && source[start - 1] != '\n' && source[start - 1] != '\r') --start;
      if (!IsBlankLine(source.substr(start, last - start))) break;
      last = start;
    }
    const std::string_view text = LineContent(source.substr(from, std::max(last, from) - from));
    topic.textStart = from;
    topic.textSize = text.size();
    topic.hasText = !text.empty();
    return topic.hasText;
  }

  ImportedOutline& outline_;
  std::string_view preambleHeading_;
  const std::size_t begin_;  // where the document's text begins (after zwexport's mark)
  const TextReady& ready_;
  ImportedTopic preamble_;
  std::vector<int> open_;  // the heading levels of the topics enclosing the next one
  std::vector<HeadingPlace> places_;
  std::size_t preambleEnd_ = 0;
  bool preambleAny_ = false, preambleFill_ = false;
};

}  // namespace

ReadResult ReadMarkdown(std::string source, std::string_view preambleHeading,
                        ImportedOutline& outline, const MarkdownLimits& limits,
                        const TextReady& ready) {
  outline = ImportedOutline{};
  outline.kind = TextKind::Markdown;
  outline.texts = std::move(source);
  const std::string_view document = outline.texts;
  std::size_t at = 0;  // where the next piece begins
  // A byte order mark in front of zwexport's mark (an editor of Windows
  // saved the file) leaves it the mark.
  const std::size_t bom = document.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  const std::size_t firstLine = LineEndFrom(document, bom + 1);
  if (LineContent(document.substr(bom, firstLine - bom)) == kNumberedMarkdownMark) {
    outline.numberedHeadings = true;
    at = firstLine;
  }
  OutlineBuilder builder(outline, preambleHeading, at, ready);
  CmarkMemory memory(limits.memory);
  int lineBase = 0;  // the lines before the piece
  // The size pieces begin with: made smaller for good where the trees of
  // the document's blocks are larger than the memory allows.
  std::size_t usual = std::max<std::size_t>(limits.pieceBytes, 1);
  std::size_t want = usual;
  bool grown = false;  // the piece was made larger to take its first block whole
  while (at < document.size()) {
    const std::size_t end = LineEndFrom(document, at + std::min(want, document.size() - at));
    const bool last = end == document.size();
    Piece piece{memory.Table(), document.substr(at, end - at), nullptr, at > 0};
    if (!memory.Run(&ParsePiece, &piece)) {
      // A smaller piece, down to a line; a block that needs more fails.
      const std::size_t firstLineEnd = LineEndFrom(document, at + 1);
      if (grown || end <= firstLineEnd) {
        return {ReadResult::Status::OutOfMemory, lineBase + 1};
      }
      want = usual = std::max<std::size_t>(piece.bytes.size() / 2, 1);
      // A line longer than the half would end the smaller piece where this
      // one ends: that piece is the first line alone.
      if (LineEndFrom(document, at + std::min(want, document.size() - at)) >= end) {
        want = firstLineEnd - at;
      }
      continue;
    }
    cmark_node* tree = piece.document;
    // Every block is the document's but the last, which may go on: the
    // next piece begins with it.
    cmark_node* open = last ? nullptr : cmark_node_last_child(tree);
    if (!last && (open == nullptr || cmark_node_previous(open) == nullptr)) {
      // One block, perhaps cut off (or nothing but blank lines and link
      // definitions, which may be too): the piece grows to take it whole.
      memory.FreeAll();
      want = piece.bytes.size() * 2;
      grown = true;
      continue;
    }
    LineIndex lines(piece.bytes);
    for (cmark_node* node = cmark_node_first_child(tree); node != open;
         node = cmark_node_next(node)) {
      // Where a block begins; its end as cmark gives it only where it must
      // be (a setext heading's end may be the line after its underline).
      const int first = cmark_node_get_start_line(node);
      const std::size_t start = lines.Start(first);
      const cmark_node_type type = cmark_node_get_type(node);
      if (type == CMARK_NODE_HEADING) {
        builder.Heading(node, piece.bytes.substr(start), at + start);
        continue;
      }
      builder.Block(node);
      if ((type == CMARK_NODE_CODE_BLOCK || type == CMARK_NODE_HTML_BLOCK) && last &&
          cmark_node_next(node) == nullptr) {
        // A code fence or an HTML block left open to the end holds its
        // blank lines (cmark's end of other blocks takes in the blank
        // lines after them).
        LineIndex probe = lines;
        const std::size_t stop = probe.Start(std::max(first, cmark_node_get_end_line(node)) + 1);
        if (stop == piece.bytes.size()) builder.KeepTo(at + stop);
      }
    }
    const int restart = open != nullptr ? cmark_node_get_start_line(open) : 0;
    memory.FreeAll();  // the tree, at once
    if (restart == 0) {
      at = end;
    } else {
      lineBase += restart - 1;
      at += lines.Start(restart);
    }
    want = usual;
    grown = false;
  }
  builder.Finish();
  return {};
}

}  // namespace zwimport
