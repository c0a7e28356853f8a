// Writers of books: the title page, the contents and the chapters, each in
// a format of its own. A writer takes the chapters one at a time and keeps
// what it made of them aside in scratch files, so that a book of any length
// costs the memory of one chapter; Finish puts the document together.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tools/zwexport/book_model.h"

class FileReplacement;

namespace book {

// What went wrong; empty when nothing did.
struct Failure {
  std::string message;
  explicit operator bool() const { return !message.empty(); }
};

inline constexpr char kWriteFailed[] =
    "Fehler: Die Ausgabe-Datei konnte nicht geschrieben werden (Datentr\x84ger voll?)";

class BookWriter {
 public:
  virtual ~BookWriter() = default;
  // Starts the book. Scratch files go to scratchFolder (a folder of the
  // host: where the document goes, so that they take room on its disk).
  [[nodiscard]] virtual Failure Begin(const BookInfo& info, const std::string& scratchFolder) = 0;
  [[nodiscard]] virtual Failure AddChapter(const Chapter& chapter) = 0;
  // Writes the whole document to out (begun, not committed).
  [[nodiscard]] virtual Failure Finish(FileReplacement& out) = 0;

  // Where a writer tells what a long step of Finish is doing (a line for
  // the progress window).
  void OnProgress(std::function<void(const std::string&)> report) { progress_ = std::move(report); }
  // What the user should know of the document made ("Hinweis: ..." lines,
  // CP437), told after the export.
  const std::vector<std::string>& Notes() const { return notes_; }

 protected:
  void Progress(const std::string& line) const {
    if (progress_) progress_(line);
  }
  void Note(std::string line) { notes_.push_back(std::move(line)); }

 private:
  std::function<void(const std::string&)> progress_;
  std::vector<std::string> notes_;
};

enum class BookFormat { Docx, Odt, Epub, Pdf };

std::unique_ptr<BookWriter> MakeDocxWriter();
std::unique_ptr<BookWriter> MakeOdtWriter();
std::unique_ptr<BookWriter> MakeEpubWriter();
// typesetter: the groff program to run ("groff": looked up in PATH).
std::unique_ptr<BookWriter> MakePdfWriter(const std::string& typesetter);

}  // namespace book
