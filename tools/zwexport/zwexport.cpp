/*
 * Turns the command line into one export: it settles project, output path and options, then hands
 * book formats to RunBookExport and writes the other formats itself. For those it loads the tree,
 * flattens it into a list of topics and lets Export drive a DocumentWriter over them, moving the
 * writer's text into the new file as it grows. The output file is created only after the project
 * has been loaded, so earlier errors leave nothing behind. A later failure discards it.
 */
#include "tools/zwexport/zwexport.h"

#include <array>
#include <optional>

#include "common/convert/heading_numbers.h"
#include "common/host/crt.h"
#include "common/host/files.h"
#include "common/host/new_file.h"
#include "common/host/record_file.h"
#include "common/host/terminal.h"
#include "common/host/text_file.h"
#include "common/project/project_files.h"
#include "common/project/side_files.h"
#include "common/project/text_kind.h"
#include "common/project/topic_numbers.h"
#include "common/project/topic_record.h"
#include "common/ui/full_screen.h"
#include "common/ui/keyboard.h"
#include "common/ui/window.h"
#include "tools/zwexport/book_export.h"
#include "zweig/config/options.h"

namespace zwexport {

namespace {

// The writer's text goes to the file once it reaches this size, so a long topic does not pile up
// in memory. The check comes after each line, so the text can exceed it by what one line adds.
constexpr std::size_t kFlushAt = 256 * 1024;

// Some literals are split after an escape such as \x81 because a hex escape takes in every hex
// digit that follows: the b and e of the next word would become part of it.
const char* const kUsage[] = {
    "ZWEIGWERK-Export: Projekte als Markdown, HTML, OPML, Text,",
    "DOCX, ODT, EPUB oder PDF",
    "",
    "Aufruf: ZWEXPORT [Projekt-Name] Ausgabe-Datei [Optionen]",
    "",
    "Projekt-Name",
    "  die max. 8-stellige Bezeichnung eines",
    "  Projektes, ohne die Endung \"TRE\". Ohne",
    "  Angabe das Projekt, das zweig.opt nennt.",
    "Ausgabe-Datei",
    "  die zu erzeugende Datei. Ihre Endung",
    "  bestimmt das Format:",
    "  .md    Markdown (CommonMark)",
    "  .html  HTML-Seite mit Inhaltsverzeichnis",
    "  .opml  OPML 2.0 f\x81r Outliner",
    "  .txt   Text in UTF-8",
    "  .docx  Word-Dokument",
    "  .odt   OpenDocument-Text",
    "  .epub  E-Book (EPUB 3)",
    "  .pdf   PDF, gesetzt von groff",
    "  Eine vorhandene .md-, .html-, .opml- oder",
    "  .txt-Datei wird nicht \x81"
    "berschrieben; .docx,",
    "  .odt, .epub und .pdf ersetzen eine Datei",
    "  des Namens, nie eine des Projektes.",
    "--ohne-typografie",
    "  gerade Anf\x81hrungszeichen, -- und ...",
    "  lassen, wie sie sind (HTML, DOCX, ODT,",
    "  EPUB, PDF).",
    "--mit-html",
    "  HTML und Verweise jeder Art in",
    "  Markdown-Texten behalten (HTML).",
    "Optionen f\x81r .docx, .odt, .epub und .pdf",
    "  --teil NUMMER     nur der Begriff mit dieser",
    "                    Nummer und alles darunter,",
    "                    nummeriert wie im ganzen",
    "                    Dokument",
    "  --ab TEXT         ebenso, der Begriff mit",
    "                    der \x9A"
    "berschrift TEXT",
    "  --titel TEXT      Titel (sonst der Projekt-Name)",
    "  --autor TEXT      Autor",
    "  --ohne-nummern    \x9A"
    "berschriften ohne Nummern",
    "  --ohne-inhalt     kein Inhaltsverzeichnis",
};

// These two names stand apart because ParseCall needs them twice: to set their option, and to
// leave them out of the options reserved for book formats.
constexpr char kWithoutTypography[] = "--ohne-typografie";
constexpr char kWithHtml[] = "--mit-html";

constexpr char kLoadFailed[] = "Fehler: Projekt konnte nicht korrekt geladen werden";
constexpr char kUnknownFormat[] =
    "Fehler: Unbekanntes Format der Ausgabe-Datei (m\x94glich: .md, .html, .opml, .txt, "
    ".docx, .odt, .epub, .pdf)";

// The directory prefix of a path: empty or ending in "/" or "\".
std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  // The slash stays, so a file name can be appended directly: "a/b/BUCH" gives "a/b/", and "BUCH"
  // gives an empty prefix, the current folder.
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The project's name as the workshop spells it, for the document's title.
std::string TitleOf(const std::string& projectPath) {
  std::string name = projectPath.substr(DirectoryOf(projectPath).size());
  // Changes only a to z; bytes of umlauts stay as they are. "a/b/buch" becomes "BUCH".
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return name;
}

// What went wrong, for the one message of a failed export.
struct Failure {
  // Empty means success, which is why the functions below return {} when all went well.
  std::string message;
  explicit operator bool() const { return !message.empty(); }
};

// Drives one writer over all topics. It holds references to the topics, the writer and the file,
// so these must outlive it; notes are gathered here because the progress window is open while they
// arise.
class Export {
 public:
  Export(const std::vector<ExportTopic>& topics, DocumentWriter& writer, NewFile& file,
         std::string textDirectory)
      : topics_(topics), writer_(writer), file_(file), textDirectory_(std::move(textDirectory)) {}

  // Writes the whole document; the first failure ends it.
  Failure Run(const std::string& title, bool fullScreen) {
    writer_.Begin(title, topics_);
    Failure failure;
    {
      // The block closes the window before the document is finished, so messages printed after Run
      // appear on the normal screen.
      ProgressWindow progress(!topics_.empty(), fullScreen);
      for (std::size_t i = 0; i < topics_.size() && !failure; ++i) failure = WriteTopic(i);
    }
    // Leaves the file unclosed; the caller discards it.
    if (failure) return failure;
    writer_.End();
    Flush();
    // Flush does not look at errors, so the result of Close also decides whether the last piece
    // counts as written.
    if (!file_.Close()) return Failure{WriteFailedMessage()};
    return {};
  }

  const std::vector<std::string>& Notes() const { return notes_; }

 private:
  Failure WriteTopic(std::size_t index) {
    const ExportTopic& topic = topics_[index];
    writer_.BeginTopic(index);
    // A topic without a linked file still gets BeginTopic and EndTopic, so its heading is part of
    // the document.
    if (topic.linked) {
      CrtWriteLn(" Bearbeite Datei: " + topic.fileName);
      PresentScreen();
      if (Failure failure = WriteText(topic)) return failure;
    }
    writer_.EndTopic();
    Flush();
    // One check per topic covers all flushes since the last one, including those in the middle of
    // a long text.
    if (file_.Error()) return Failure{WriteFailedMessage()};
    if (KeyPressed()) {
      // Takes the key out of the input so that it is not left for whatever reads the keyboard
      // next. A key pressed during the last topic cancels the export as well.
      ReadKeyCode();
      return Failure{"Abgebrochen: Die Ausgabe-Datei wurde nicht erzeugt"};
    }
    return {};
  }

  Failure WriteText(const ExportTopic& topic) {
    TextReader reader;
    if (!reader.Open(textDirectory_ + topic.fileName)) {
      // A missing text is no failure: the export goes on with the heading alone. BeginText is not
      // called, so the writer can tell a missing file from an empty one.
      notes_.push_back("Hinweis: Die Datei " + topic.fileName +
                       " fehlt; nur die \x9A"
                       "berschrift steht in der Ausgabe");
      return {};
    }
    writer_.BeginText();
    std::string line;
    while (reader.ReadLine(line, kMaxTextLine)) {
      writer_.TextLine(line);
      if (writer_.Out().size() >= kFlushAt) Flush();
    }
    // ReadLine ends the loop at the end of the file as well as on an error; only this question
    // tells them apart, and it is asked before the reader is closed.
    const bool readFailed = reader.Error();
    reader.Close();
    if (readFailed) {
      return Failure{"Fehler: Die Datei " + topic.fileName + " konnte nicht gelesen werden"};
    }
    return {};
  }

  // Moves the writer's text to the file. Clearing it matters: otherwise the next flush would write
  // the same text again.
  void Flush() {
    file_.Write(writer_.Out());
    writer_.Out().clear();
  }

  std::string WriteFailedMessage() const {
    return "Fehler: Die Ausgabe-Datei konnte nicht geschrieben werden";
  }

  const std::vector<ExportTopic>& topics_;
  DocumentWriter& writer_;
  NewFile& file_;
  std::string textDirectory_;
  std::vector<std::string> notes_;
};

}  // namespace

ProgressWindow::ProgressWindow(bool show, bool fullScreen) : fullScreen_(fullScreen), shown_(show) {
  // With show false the screen is never taken over, and the destructor returns early to match.
  if (!show) return;
  EnterFullScreen(fullScreen);
  ClrScr();
  window_ = OpenWindow(0, 0, 33, 10, 0x07, " Export wird erzeugt ");
  ClrScr();
}

ProgressWindow::~ProgressWindow() {
  if (!shown_) return;
  // Closed by hand because a member is destroyed only after the destructor's body, which would be
  // after the terminal has been given back.
  window_.reset();
  LeaveFullScreen(fullScreen_);
}

// Flattens the tree into a list; the nesting survives only as the level of each topic.
std::vector<ExportTopic> CollectTopics(TreeStore tree) {
  std::vector<ExportTopic> topics;
  WalkNumberedTopics(tree->root, kDocumentNumberDepth,
                     [&topics](TreeNode* node, const std::string& entry, int level) {
                       const TopicRecord& record = AsTopic(node->data);
                       ExportTopic topic;
                       topic.level = level;
                       topic.number = NumberOfEntry(entry);
                       topic.heading = TopicHeading(record);
                       topic.fileName = TopicFileName(record);
                       // Export opens only linked files, and it puts the name straight behind the
                       // text directory. A topic whose name is not a bare file name is therefore
                       // exported as a heading.
                       topic.linked = IsBareFileName(topic.fileName);
                       topic.newPage = record.newPage != 0;
                       topic.joined = record.format != 0;
                       topics.push_back(std::move(topic));
                       return true;
                     });
  return topics;
}

namespace {

// The command line: the names, then the options in any order.
struct Call {
  std::vector<std::string> names;
  BookOptions options;
  bool rawHtml = false;  // --mit-html
  bool unknownOption = false;
  bool bookOptions = false;  // an option of the book formats was given
  std::string error;
};

// Stops at the first bad option and leaves the message in error, so the other fields may then be
// incomplete. Names and options may be mixed: "BUCH --titel Neu aus.docx" gives two names and a
// title.
Call ParseCall(const std::vector<std::string>& args) {
  Call call;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Only two leading dashes make an option; "-x" counts as a name.
    if (arg.size() < 2 || arg[0] != '-' || arg[1] != '-') {
      call.names.push_back(arg);
      continue;
    }
    std::string name = arg, value;
    // Splits at the first equals sign, so "--titel=a=b" gives the value "a=b". Without one, the
    // value is the next argument.
    const std::size_t equals = arg.find('=');
    const bool inline_ = equals != std::string::npos;
    if (inline_) {
      name = arg.substr(0, equals);
      value = arg.substr(equals + 1);
    }
    std::string* text = nullptr;
    if (name == "--teil") text = &call.options.part;
    if (name == "--ab") text = &call.options.from;
    if (name == "--titel") text = &call.options.title;
    if (name == "--autor") text = &call.options.author;
    // --ohne-typografie and --mit-html go for the other formats too.
    call.bookOptions = call.bookOptions || (name != kWithoutTypography && name != kWithHtml);
    if (text != nullptr) {
      if (!inline_) {
        if (i + 1 == args.size()) {
          call.error = "Fehler: Die Option " + name + " braucht einen Wert";
          return call;
        }
        // Steps over the value so that the loop does not read it as a name. Whatever stands there
        // is taken, even if it begins with dashes.
        value = args[++i];
      }
      *text = value;
    } else if (!inline_ && name == "--ohne-nummern") {
      call.options.numbers = false;
    } else if (!inline_ && name == "--ohne-inhalt") {
      call.options.contents = false;
    } else if (!inline_ && name == kWithoutTypography) {
      call.options.typography = false;
    } else if (!inline_ && name == kWithHtml) {
      call.rawHtml = true;
    } else {
      // Switches given a value end here too: "--ohne-inhalt=1" matches no branch, since each of
      // them asks for the form without an equals sign.
      call.error = "Fehler: Unbekannte Option " + arg;
      call.unknownOption = true;
      return call;
    }
  }
  // Checked after the loop, so the order of the two does not matter. An empty value counts as not
  // given.
  if (!call.options.part.empty() && !call.options.from.empty()) {
    call.error =
        "Fehler: --teil und --ab schlie\xE1"
        "en einander aus";
  }
  return call;
}

// The project that zweig.opt in the current folder names, as the prefix
// and name of its files; empty when there is none.
std::string ProjectOfOptionsFile() {
  // A missing file, an incomplete record and an empty project name all give an empty result, which
  // the caller reports with one message.
  RecordFile file;
  if (!file.OpenRead(kOptionsFileName, kOptionsRecordSize)) return {};
  std::array<uint8_t, kOptionsRecordSize> record{};
  const bool complete = file.Read(record.data());
  file.Close();
  if (!complete) return {};
  OptionsRecord options = DecodeOptions(record.data());
  CheckOptions(options);
  if (options.projectName.empty()) return {};
  return options.globalPath + options.projectName;
}

// The format a program name stands for: zwdocx, zwodt, zwepub, zwpdf.
std::optional<book::BookFormat> FormatOfProgramName(std::string name) {
  const std::size_t slash = name.find_last_of('/');
  if (slash != std::string::npos) name.erase(0, slash + 1);
  // Anything after "zw" is tried as an extension: "/usr/bin/zwepub" asks for the format of
  // "x.epub". The bare name "zw" has nothing to try.
  if (name.size() < 3 || name.compare(0, 2, "zw") != 0) return std::nullopt;
  const std::optional<book::BookFormat> format = BookFormatOfPath("x." + name.substr(2));
  return format;
}

void ShowUsage(const std::optional<book::BookFormat>& programFormat, const std::string& program) {
  if (!programFormat) {
    for (const char* line : kUsage) CrtWriteLn(line);
    return;
  }
  // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole name is kept.
  std::string upper = program.substr(program.find_last_of('/') + 1);
  for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  // The + 1 skips the dot of the extension.
  CrtWriteLn("ZWEIGWERK-Export als " + std::string(BookExtension(*programFormat) + 1));
  CrtWriteLn("");
  CrtWriteLn("Aufruf: " + upper + " [Projekt-Name] [Optionen]");
  CrtWriteLn("");
  CrtWriteLn("  schreibt Projekt-Name" + std::string(BookExtension(*programFormat)) +
             " neben das Projekt,");
  CrtWriteLn("  wie ZWEXPORT Projekt-Name Projekt-Name" +
             std::string(BookExtension(*programFormat)) + ";");
  CrtWriteLn("  ohne Projekt-Name das Projekt aus zweig.opt.");
  CrtWriteLn("  Die Optionen: siehe ZWEXPORT.");
}

}  // namespace

// Checks go from cheap to costly: command line, project, format, text kind, then loading. Each
// failure prints its message and returns 1.
int RunZwExport(const std::vector<std::string>& args, bool fullScreen,
                const std::string& programName) {
  const std::optional<book::BookFormat> programFormat = FormatOfProgramName(programName);
  Call call = ParseCall(args);
  if (!call.error.empty()) {
    CrtWriteLn(call.error);
    // The usage follows only an unknown option; a missing value or two options that exclude each
    // other are explained by the message alone.
    if (call.unknownOption) ShowUsage(programFormat, programName);
    return 1;
  }
  // The names: [PROJEKT] AUSGABE, or under a format's own name [PROJEKT].
  const std::size_t most = programFormat ? 1 : 2;
  // A single name must be an output file, so "ZWEXPORT BUCH" shows the usage. With two names a bad
  // extension gets its own message further down.
  if (call.names.size() > most || (!programFormat && call.names.empty()) ||
      (!programFormat && call.names.size() == 1 &&
       FormatOfPath(call.names[0]) == DocumentFormat::Unknown &&
       !BookFormatOfPath(call.names[0]))) {
    ShowUsage(programFormat, programName);
    return 1;
  }
  // The project is given when all places are filled: "BUCH aus.md" for zwexport, "BUCH" for zwpdf.
  // With one name fewer it comes from the options file.
  const bool projectGiven = call.names.size() == most;
  std::string projectPath = projectGiven ? call.names[0] : ProjectOfOptionsFile();
  if (projectPath.empty()) {
    CrtWriteLn("Fehler: Kein Projekt-Name angegeben, und zweig.opt nennt kein Projekt");
    return 1;
  }
  // A project that is not there is named, rather than reported as one
  // that could not be read.
  if (const std::string tree = SideFilePath(projectPath, "TRE"); !FileExists(tree)) {
    CrtWriteLn("Fehler: Das Projekt gibt es hier nicht (" + tree + " fehlt)");
    return 1;
  }
  // Under a format's own name the output lies beside the project: zwpdf with "texte/BUCH" writes
  // "texte/BUCH.pdf".
  const std::string outputPath =
      programFormat ? projectPath + BookExtension(*programFormat) : call.names.back();

  // Book formats leave here with a job of their own; everything below concerns Markdown, HTML,
  // OPML and plain text.
  if (const std::optional<book::BookFormat> format = BookFormatOfPath(outputPath)) {
    BookJob job;
    job.format = *format;
    job.projectPath = projectPath;
    job.outputPath = outputPath;
    job.options = call.options;
    return RunBookExport(job, fullScreen);
  }
  // Refused rather than ignored, so that nobody takes a whole document for the part asked for with
  // --teil.
  if (call.bookOptions) {
    CrtWriteLn("Fehler: Diese Optionen gelten nur f\x81r .docx, .odt, .epub und .pdf");
    return 1;
  }
  const DocumentFormat format = FormatOfPath(outputPath);
  if (format == DocumentFormat::Unknown) {
    CrtWriteLn(kUnknownFormat);
    return 1;
  }
  // Read before the writer is made, because the kind of the texts is one of the options it is made
  // with.
  const TextKindFile kind = ReadTextKindFile(projectPath);
  if (!kind.readable) {
    CrtWriteLn("Fehler: Die Textart des Projektes l\x84\xE1t sich nicht lesen (" +
               TextKindPath(projectPath) + ")");
    return 1;
  }
  ExportOptions options;
  options.typography = call.options.typography;
  options.rawHtml = call.rawHtml;
  options.kind = kind.kind;
  std::unique_ptr<DocumentWriter> writer = MakeDocumentWriter(format, options);

  std::vector<ExportTopic> topics;
  bool failed = false;
  {
    // The tree lives only within this block. The topics are used long after it, so they must not
    // point into the tree.
    TreeStoreHandle tree = TreeCreate();
    failed = tree == nullptr;
    if (!failed) {
      TreeGoRoot(tree.get());
      failed = !LoadTopics(tree.get(), projectPath, tree->root);
    }
    if (!failed) topics = CollectTopics(tree.get());
  }
  if (failed) {
    CrtWriteLn(kLoadFailed);
    return 1;
  }
  // The link definitions can be gathered only now that the topics are known, so the writer gets
  // its options a second time. This has to happen before Run, which starts the document.
  if (options.kind == TextKind::Markdown && RendersTextsAlone(format)) {
    options.linkDefinitions = GatherLinkDefinitions(topics, DirectoryOf(projectPath));
    writer->SetOptions(options);
  }

  NewFile file;
  // An existing file is told apart from one that cannot be created, and it is left as it is.
  switch (file.Create(outputPath)) {
    case NewFile::Created::Ok:
      break;
    case NewFile::Created::Exists:
      CrtWriteLn("Fehler: Die Datei " + outputPath +
                 " gibt es schon; sie wird nicht \x81"
                 "berschrieben");
      return 1;
    case NewFile::Created::Failed:
      CrtWriteLn("Fehler: Die Datei " + outputPath + " kann nicht angelegt werden");
      return 1;
  }
  Export exporter(topics, *writer, file, DirectoryOf(projectPath));
  const Failure failure = exporter.Run(TitleOf(projectPath), fullScreen);
  // Printed after a failure too, and before its message, so the reason for the failure stands
  // last.
  for (const std::string& note : exporter.Notes()) CrtWriteLn(note);
  if (failure) {
    // Covers cancelling by key as well as read and write errors, so no half-written document stays
    // behind.
    file.Discard();
    CrtWriteLn(failure.message);
    return 1;
  }
  return 0;
}

}  // namespace zwexport
