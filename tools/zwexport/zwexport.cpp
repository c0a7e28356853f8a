#include "tools/zwexport/zwexport.h"

#include "common/convert/heading_numbers.h"
#include "common/host/crt.h"
#include "common/host/files.h"
#include "common/host/new_file.h"
#include "common/host/terminal.h"
#include "common/project/project_files.h"
#include "common/project/text_kind.h"
#include "common/project/topic_numbers.h"
#include "common/project/topic_record.h"
#include "common/ui/full_screen.h"
#include "common/ui/keyboard.h"
#include "common/ui/window.h"

namespace zwexport {

namespace {

constexpr std::size_t kMaxLine = 255;
constexpr std::size_t kFlushAt = 256 * 1024;

const char* const kUsage[] = {
    "ZWEIGWERK-Export: Projekte als Markdown, HTML, OPML oder Text",
    "",
    "Aufruf: ZWEXPORT Projekt-Name Ausgabe-Datei",
    "",
    "Projekt-Name",
    "  die max. 8-stellige Bezeichnung eines",
    "  Projektes, ohne die Endung \"TRE\".",
    "Ausgabe-Datei",
    "  die zu erzeugende Datei. Ihre Endung",
    "  bestimmt das Format:",
    "  .md    Markdown (CommonMark)",
    "  .html  HTML-Seite mit Inhaltsverzeichnis",
    "  .opml  OPML 2.0 f\x81r Outliner",
    "  .txt   Text in UTF-8",
    "  Eine vorhandene Datei wird nicht",
    "  \x81"
    "berschrieben.",
    "--ohne-typografie",
    "  gerade Anf\x81hrungszeichen, -- und ...",
    "  lassen, wie sie sind (HTML).",
    "--mit-html",
    "  HTML und Verweise jeder Art in",
    "  Markdown-Texten behalten (HTML).",
};

constexpr char kWithoutTypography[] = "--ohne-typografie";
constexpr char kWithHtml[] = "--mit-html";

constexpr char kLoadFailed[] = "Fehler: Projekt konnte nicht korrekt geladen werden";
constexpr char kUnknownFormat[] =
    "Fehler: Unbekanntes Format der Ausgabe-Datei (m\x94glich: .md, .html, .opml, .txt)";

// The directory prefix of a path: empty or ending in "/" or "\".
std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The project's name as the workshop spells it, for the document's title.
std::string TitleOf(const std::string& projectPath) {
  std::string name = projectPath.substr(DirectoryOf(projectPath).size());
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return name;
}

// What went wrong, for the one message of a failed export.
struct Failure {
  std::string message;
  explicit operator bool() const { return !message.empty(); }
};

class Export {
 public:
  Export(const std::vector<ExportTopic>& topics, DocumentWriter& writer, NewFile& file,
         std::string textDirectory)
      : topics_(topics), writer_(writer), file_(file), textDirectory_(std::move(textDirectory)) {}

  // Writes the whole document; the first failure ends it.
  Failure Run(const std::string& title, bool fullScreen) {
    writer_.Begin(title, topics_);
    WindowHandle window;
    if (!topics_.empty()) {
      EnterFullScreen(fullScreen);
      ClrScr();
      window = OpenWindow(0, 0, 33, 10, 0x07, " Export wird erzeugt ");
      ClrScr();
    }
    Failure failure;
    for (std::size_t i = 0; i < topics_.size() && !failure; ++i) failure = WriteTopic(i);
    if (window != nullptr) {
      CloseWindow(window);
      LeaveFullScreen(fullScreen);
    }
    if (failure) return failure;
    writer_.End();
    Flush();
    if (!file_.Close()) return Failure{WriteFailedMessage()};
    return {};
  }

  const std::vector<std::string>& Notes() const { return notes_; }

 private:
  Failure WriteTopic(std::size_t index) {
    const ExportTopic& topic = topics_[index];
    writer_.BeginTopic(index);
    if (topic.linked) {
      CrtWriteLn(" Bearbeite Datei: " + topic.fileName);
      PresentScreen();
      if (Failure failure = WriteText(topic)) return failure;
    }
    writer_.EndTopic();
    Flush();
    if (file_.Error()) return Failure{WriteFailedMessage()};
    if (KeyPressed()) {
      ReadKeyCode();
      return Failure{"Abgebrochen: Die Ausgabe-Datei wurde nicht erzeugt"};
    }
    return {};
  }

  Failure WriteText(const ExportTopic& topic) {
    TextReader reader;
    if (!reader.Open(textDirectory_ + topic.fileName)) {
      notes_.push_back("Hinweis: Die Datei " + topic.fileName +
                       " fehlt; nur die \x9A"
                       "berschrift steht in der Ausgabe");
      return {};
    }
    writer_.BeginText();
    std::string line;
    while (reader.ReadLine(line, kMaxLine)) {
      writer_.TextLine(line);
      if (writer_.Out().size() >= kFlushAt) Flush();
    }
    const bool readFailed = reader.Error();
    reader.Close();
    if (readFailed) {
      return Failure{"Fehler: Die Datei " + topic.fileName + " konnte nicht gelesen werden"};
    }
    return {};
  }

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
                       topic.linked = IsBareFileName(topic.fileName);
                       topic.newPage = record.newPage != 0;
                       topic.joined = record.format != 0;
                       topics.push_back(std::move(topic));
                       return true;
                     });
  return topics;
}

int RunZwExport(const std::vector<std::string>& args, bool fullScreen) {
  ExportOptions options;
  std::vector<std::string> names;
  bool unknownOption = false;
  for (const std::string& arg : args) {
    if (arg == kWithoutTypography) {
      options.typography = false;
    } else if (arg == kWithHtml) {
      options.rawHtml = true;
    } else if (arg.starts_with("--")) {
      unknownOption = true;
    } else {
      names.push_back(arg);
    }
  }
  if (names.size() != 2 || unknownOption) {
    for (const char* line : kUsage) CrtWriteLn(line);
    return 1;
  }
  const std::string& projectPath = names[0];
  const std::string& outputPath = names[1];
  const DocumentFormat format = FormatOfPath(outputPath);
  if (format == DocumentFormat::Unknown) {
    CrtWriteLn(kUnknownFormat);
    return 1;
  }
  const TextKindFile kind = ReadTextKindFile(projectPath);
  if (!kind.readable) {
    CrtWriteLn("Fehler: Die Textart des Projektes l\x84\xE1t sich nicht lesen (" +
               TextKindPath(projectPath) + ")");
    return 1;
  }
  options.kind = kind.kind;
  std::unique_ptr<DocumentWriter> writer = MakeDocumentWriter(format, options);

  TreeStore tree = nullptr;
  TreeCreate(tree);
  bool failed = tree == nullptr;
  if (!failed) {
    TreeGoRoot(tree);
    LoadTopics(tree, projectPath, tree->root, failed);
  }
  std::vector<ExportTopic> topics;
  if (!failed) topics = CollectTopics(tree);
  if (tree != nullptr) {
    TreeClear(tree);
    TreeDispose(tree);
  }
  if (failed) {
    CrtWriteLn(kLoadFailed);
    return 1;
  }

  NewFile file;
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
  for (const std::string& note : exporter.Notes()) CrtWriteLn(note);
  if (failure) {
    file.Discard();
    CrtWriteLn(failure.message);
    return 1;
  }
  return 0;
}

}  // namespace zwexport
