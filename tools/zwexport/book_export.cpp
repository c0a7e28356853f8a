/*
 * Turns a project into one book file and reports the outcome on the console. RunBookExport loads
 * the topics, cuts them down with SelectTopics, fills a BookInfo and passes a writer chosen by
 * format to BookRun, which reads the linked texts into blocks and adds one chapter per topic. The
 * order counts: the check for the project's own files comes before the output is begun, and link
 * definitions are gathered before topics are dropped. The output is committed only when writer and
 * run have ended without a failure, and is discarded otherwise.
 */
#include "tools/zwexport/book_export.h"

#include <ctime>

#include "common/convert/typography.h"
#include "common/host/cp437.h"
#include "common/host/crt.h"
#include "common/host/file_replace.h"
#include "common/host/files.h"
#include "common/host/process.h"
#include "common/host/terminal.h"
#include "common/host/text_file.h"
#include "common/project/project_files.h"
#include "common/project/text_kind.h"
#include "common/ui/keyboard.h"
#include "tools/zwexport/book_markdown.h"
#include "tools/zwexport/book_text.h"
#include "tools/zwexport/zwexport.h"

namespace zwexport {

namespace {

// The size ReadText asks for in one call; a longer line arrives in several pieces, which
// LineContinues tells apart from whole lines.
constexpr std::size_t kInputPiece = 4096;

// CP437 bytes, as the console output expects. The literal is split after \x81 because the "be"
// that follows would be read as further hex digits.
constexpr char kOwnFile[] =
    "Fehler: Die Ausgabe-Datei w\x81rde eine Datei des Projektes \x81"
    "berschreiben";
constexpr char kStopped[] = "Abgebrochen: Die Ausgabe-Datei wurde nicht erzeugt";

// Keeps the closing slash, so that a file name can be appended directly: "books/novel" gives
// "books/", and "novel" gives an empty string. The length of the result is also the place where
// the name begins, which ProjectTitle and BookFormatOfPath use.
std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Changes just A to Z, whatever the locale; bytes above 127 stay as they are.
std::string LowerCase(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// The local date, year first; its ten characters and the terminating zero fit the buffer.
std::string Today() {
  const std::time_t now = std::time(nullptr);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", std::localtime(&now));
  return text;
}

// The project's name as the workshop spells it.
std::string ProjectTitle(const std::string& projectPath) {
  return Cp437UpperCase(std::string_view(projectPath).substr(DirectoryOf(projectPath).size()));
}

// How the texts are read: as plain texts or as Markdown, with typography
// or without.
struct TextRules {
  TextKind kind = TextKind::Plain;
  bool typography = true;
  // Markdown: the link reference definitions of all the project's texts.
  std::string linkDefinitions;
};

// Reads a linked text into blocks: whole lines, however long; a Markdown
// text whole, as the glyphs of its lines.
book::Failure ReadText(const std::string& path, const ExportTopic& topic, const TextRules& rules,
                       book::Blocks& blocks, bool& missing) {
  TextReader reader;
  // A text that cannot be opened is no failure: the caller notes it, and the chapter goes out with
  // its heading alone.
  missing = !reader.Open(path);
  if (missing) return {};
  book::PlainTextBlocks builder(topic.joined);
  std::string piece, line, markdown;
  const bool isMarkdown = rules.kind == TextKind::Markdown;
  while (reader.ReadLine(piece, kInputPiece)) {
    if (isMarkdown) {
      // The newline is added at the true end of a line only, so a line of 10000 bytes that comes
      // in three pieces stays one Markdown line.
      AppendCp437Glyphs(markdown, piece);
      if (!reader.LineContinues()) markdown += '\n';
      continue;
    }
    line += piece;
    if (reader.LineContinues()) continue;
    builder.Line(line);
    line.clear();
  }
  // Hands over what is left when reading stopped in a line still marked as continuing.
  if (!line.empty()) builder.Line(line);
  // A read error ends the loop just as the end of the file does; without this question a half-read
  // text would pass as complete.
  const bool failed = reader.Error();
  reader.Close();
  if (failed) {
    return book::Failure{"Fehler: Die Datei " + topic.fileName + " konnte nicht gelesen werden"};
  }
  if (isMarkdown) {
    // Typography goes into the Markdown conversion as a flag, because it has to work on the parsed
    // text; plain blocks get it once they are finished.
    blocks = book::MarkdownBlocks(markdown, topic.level, rules.typography, rules.linkDefinitions);
  } else {
    blocks = builder.Finish();
    if (rules.typography) book::ApplyTypography(blocks);
  }
  return {};
}

// A heading or title as the book shows it.
std::string BookText(std::string_view cp437, bool typography) {
  const std::string glyphs = book::Glyphs(cp437);
  return typography ? GermanTypographyOf(glyphs) : glyphs;
}

// A topic's heading as the book shows it. A Markdown project's heading is
// inline Markdown as written: the book shows its text, without the marks
// (emphasis, code, a link's address), which a heading of the book does
// not carry.
std::string BookHeading(std::string_view cp437, const TextRules& rules) {
  if (rules.kind == TextKind::Markdown) {
    // A heading without an opening bracket cannot refer to a definition, so the definitions are
    // not parsed again for it.
    const std::string_view definitions = cp437.find('[') != std::string_view::npos
                                             ? std::string_view(rules.linkDefinitions)
                                             : std::string_view();
    // Parsed as a heading line, so that a topic called "1. Start" is not taken for a list.
    const book::Blocks blocks =
        book::MarkdownBlocks("# " + book::Glyphs(cp437) + "\n", 0, rules.typography, definitions);
    // Should the parse give no block, or something other than one heading, the heading is shown as
    // written.
    if (blocks.size() == 1 && blocks[0].kind == book::Block::Kind::Heading) {
      return book::PlainText(blocks[0].spans);
    }
  }
  return BookText(cp437, rules.typography);
}

// Writes the chapters with a progress window; the first failure ends it.
class BookRun {
 public:
  BookRun(const std::vector<ExportTopic>& topics, book::BookWriter& writer,
          std::string textDirectory, TextRules rules)
      : topics_(topics), writer_(writer), textDirectory_(std::move(textDirectory)), rules_(rules) {}

  // The chapters, then the document put together, in the progress window.
  book::Failure Run(bool fullScreen, FileReplacement& out) {
    // The window lives until Run returns, so the notes and the failure message of RunBookExport
    // are printed after its end.
    ProgressWindow progress(true, fullScreen);
    // The callback captures nothing, so the writer may hold it longer than this call lasts.
    writer_.OnProgress([](const std::string& line) {
      CrtWriteLn(line);
      PresentScreen();
    });
    for (std::size_t i = 0; i < topics_.size(); ++i) {
      // The default Failure that Chapter returns at its end tests false, and the loop goes on.
      if (book::Failure failure = Chapter(i)) return failure;
    }
    return writer_.Finish(out);
  }

  const std::vector<std::string>& Notes() const { return notes_; }

 private:
  // Builds the chapter completely before the writer gets it, so a text that fails to read leaves
  // no half chapter with the writer. A topic without a linked text becomes a heading with no
  // blocks.
  book::Failure Chapter(std::size_t index) {
    const ExportTopic& topic = topics_[index];
    book::Chapter chapter;
    chapter.index = index;
    chapter.level = topic.level;
    chapter.number = topic.number;
    chapter.heading = BookHeading(topic.heading, rules_);
    chapter.newPage = topic.newPage;
    if (topic.linked) {
      CrtWriteLn(" Bearbeite Datei: " + topic.fileName);
      PresentScreen();
      bool missing = false;
      if (book::Failure failure =
              ReadText(textDirectory_ + topic.fileName, topic, rules_, chapter.blocks, missing)) {
        return failure;
      }
      if (missing) {
        // Collected instead of printed, as the progress window is still up; RunBookExport prints
        // the notes later.
        notes_.push_back("Hinweis: Die Datei " + topic.fileName +
                         " fehlt; nur die \x9A"
                         "berschrift steht in der Ausgabe");
      }
    }
    if (book::Failure failure = writer_.AddChapter(chapter)) return failure;
    // Asked once per chapter, after it was added: a key also stops the run after the last chapter,
    // before Finish. Reading the key takes it out of the input, so that it is not left for the
    // next reader.
    if (KeyPressed()) {
      ReadKeyCode();
      return book::Failure{kStopped};
    }
    return {};
  }

  // References: the topics and the writer must outlive the run.
  const std::vector<ExportTopic>& topics_;
  book::BookWriter& writer_;
  // Put directly in front of a file name, so it is empty or ends in a slash.
  std::string textDirectory_;
  TextRules rules_;
  std::vector<std::string> notes_;
};

std::unique_ptr<book::BookWriter> MakeWriter(const BookJob& job) {
  switch (job.format) {
    case book::BookFormat::Docx:
      return book::MakeDocxWriter();
    case book::BookFormat::Odt:
      return book::MakeOdtWriter();
    case book::BookFormat::Epub:
      return book::MakeEpubWriter();
    case book::BookFormat::Pdf:
      return book::MakePdfWriter(job.typesetter);
  }
  return nullptr;
}

}  // namespace

// Compares the text from the name's last point, in lower case, with each format's extension:
// "out/Book.PDF" gives Pdf. The directory is cut off first, so a point in a folder's name does not
// count, and a name such as ".pdf" has no extension.
std::optional<book::BookFormat> BookFormatOfPath(const std::string& path) {
  const std::string name = path.substr(DirectoryOf(path).size());
  const std::size_t point = name.rfind('.');
  if (point == std::string::npos || point == 0) return std::nullopt;
  const std::string extension = LowerCase(name.substr(point));
  // A new format must be added here too, or its extension is not recognised.
  for (book::BookFormat format : {book::BookFormat::Docx, book::BookFormat::Odt,
                                  book::BookFormat::Epub, book::BookFormat::Pdf}) {
    if (extension == BookExtension(format)) return format;
  }
  return std::nullopt;
}

// The extensions must be lower case with their point, as BookFormatOfPath compares them with a
// lower-cased one.
const char* BookExtension(book::BookFormat format) {
  switch (format) {
    case book::BookFormat::Docx:
      return ".docx";
    case book::BookFormat::Odt:
      return ".odt";
    case book::BookFormat::Epub:
      return ".epub";
    case book::BookFormat::Pdf:
      return ".pdf";
  }
  return "";
}

// A number in part takes precedence over a heading in from. The first match wins, and first
// staying at topics.size() means that none was found; topics is then left unchanged.
bool SelectTopics(std::vector<ExportTopic>& topics, const BookOptions& options,
                  std::string& error) {
  if (options.part.empty() && options.from.empty()) return true;
  std::size_t first = topics.size();
  for (std::size_t i = 0; i < topics.size() && first == topics.size(); ++i) {
    if (!options.part.empty() ? topics[i].number == options.part
                              : topics[i].heading == options.from) {
      first = i;
    }
  }
  // A heading typed in another letter case is found too.
  if (first == topics.size() && options.part.empty()) {
    const std::string wanted = Cp437UpperCase(options.from);
    for (std::size_t i = 0; i < topics.size() && first == topics.size(); ++i) {
      if (Cp437UpperCase(topics[i].heading) == wanted) first = i;
    }
  }
  if (first == topics.size()) {
    error = !options.part.empty() ? "Fehler: Es gibt keinen Begriff mit der Nummer " + options.part
                                  : "Fehler: Es gibt keinen Begriff mit der \x9A"
                                    "berschrift \"" +
                                        options.from + "\"";
    return false;
  }
  // The part runs up to the next topic of the same or a higher level: with levels 2, 3, 3, 2 and a
  // match on the first, three topics are taken.
  const int top = topics[first].level;
  std::size_t end = first + 1;
  while (end < topics.size() && topics[end].level > top) ++end;
  std::vector<ExportTopic> part(std::make_move_iterator(topics.begin() + first),
                                std::make_move_iterator(topics.begin() + end));
  // With top at 3, the levels 3, 4 and 5 become 1, 2 and 3.
  for (ExportTopic& topic : part) topic.level -= top - 1;
  topics = std::move(part);
  return true;
}

int RunBookExport(const BookJob& job, bool fullScreen) {
  std::vector<ExportTopic> topics;
  bool ownFile = false;
  bool failed = false;
  {
    // The tree lives in this block alone, so the topics and the answer about the output path are
    // taken from it before it ends.
    TreeStoreHandle tree = TreeCreate();
    failed = tree == nullptr;
    if (!failed) {
      TreeGoRoot(tree.get());
      failed = !LoadTopics(tree.get(), job.projectPath, tree->root);
    }
    if (!failed) {
      topics = CollectTopics(tree.get());
      ownFile = IsOwnFileOfProject(tree->root, DirectoryOf(job.projectPath), job.outputPath,
                                   job.projectPath);
    }
  }
  if (failed) {
    CrtWriteLn("Fehler: Projekt konnte nicht korrekt geladen werden");
    return kExitFailed;
  }
  if (ownFile) {
    CrtWriteLn(kOwnFile);
    return kExitFailed;
  }
  // The kind decides how headings and texts are read, so an unreadable one ends the export instead
  // of being taken as plain.
  const TextKindFile kind = ReadTextKindFile(job.projectPath);
  if (!kind.readable) {
    CrtWriteLn("Fehler: Die Textart des Projektes l\x84\xE1t sich nicht lesen (" +
               TextKindPath(job.projectPath) + ")");
    return kExitFailed;
  }
  TextRules rules{kind.kind, job.options.typography, {}};
  // A part of the book resolves references as the whole book does.
  if (rules.kind == TextKind::Markdown) {
    rules.linkDefinitions = GatherLinkDefinitions(topics, DirectoryOf(job.projectPath));
  }

  std::string error;
  if (!SelectTopics(topics, job.options, error)) {
    CrtWriteLn(error);
    return kExitFailed;
  }
  // Cleared after the selection, which looks a topic up by its number.
  if (!job.options.numbers) {
    for (ExportTopic& topic : topics) topic.number.clear();
  }

  book::BookInfo info;
  // A title of nothing but spaces counts as empty too.
  info.title = BookText(job.options.title.find_first_not_of(' ') == std::string::npos
                            ? ProjectTitle(job.projectPath)
                            : job.options.title,
                        rules.typography);
  info.author = BookText(job.options.author, rules.typography);
  info.date = Today();
  info.contents = job.options.contents;
  // Uses the same BookHeading as the chapters, so the contents and the headings agree.
  for (const ExportTopic& topic : topics) {
    info.lines.push_back(
        book::ContentsLine{topic.level, topic.number, BookHeading(topic.heading, rules)});
  }
  // Derived from title and author, so it has to follow them.
  info.identifier = book::StableIdentifier(info);

  FileReplacement out;
  // Comes after the checks above, so their errors leave the output alone. After a successful Begin
  // there is no return before the Commit or Discard below.
  if (!out.Begin(job.outputPath)) {
    CrtWriteLn("Fehler: Die Datei " + job.outputPath +
               " kann nicht geschrieben werden (schreibgesch\x81tzt?)");
    return kExitFailed;
  }
  std::unique_ptr<book::BookWriter> writer = MakeWriter(job);
  // The writer's scratch folder is the target's own, without the closing slash: "/home/book.pdf"
  // gives "/home".
  const std::string hostTarget = out.TargetPath();
  const std::size_t slash = hostTarget.rfind('/');
  const std::string scratchFolder = slash == std::string::npos ? "" : hostTarget.substr(0, slash);
  book::Failure failure = writer->Begin(info, scratchFolder);
  BookRun run(topics, *writer, DirectoryOf(job.projectPath), rules);
  if (!failure) failure = run.Run(fullScreen, out);
  // Notes are printed after a failure too, and before its message, which so stands last.
  for (const std::string& note : run.Notes()) CrtWriteLn(note);
  for (const std::string& note : writer->Notes()) CrtWriteLn(note);
  // A failed Commit becomes a failure like the others and also ends in Discard.
  if (!failure && !out.Commit()) failure = book::Failure{book::kWriteFailed};
  if (failure) {
    out.Discard();
    CrtWriteLn(failure.message);
    return kExitFailed;
  }
  return 0;
}

}  // namespace zwexport
