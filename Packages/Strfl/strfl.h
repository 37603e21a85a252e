// The string file xrsc.ini: texts by TextId in several languages, for the texts a language bundle
// lacks. Read whole, once; then it answers lookups by (language, id).
//
// Format, read as the logical lines of the keyword-file reader (Linef/linef.h: comments after ';'
// at the start of a line, '+' continuing a line, blanks at the end cut):
//   [<id>]          opens the section of a TextId (decimal; sections are numbered in file order)
//   <code>=<text>   the text of the section in the language of code (at most three letters,
//                   compared without regard to case); the text is everything after the first '='.
// A text before the first section, an id that cannot be read, a repeated id, a repeated language
// in one section and a code that is not a language code fail the open with 5000 and a pending
// message naming the fault. A file without any section opens as an empty store.
//
// A GStringFile is read-only: it implements the text-file interface for opening, closing and the
// state queries, and refuses the writing operations.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Lang/lang.h"
#include "Lnfile/lnfile.h"
#include "Log/status.h"

inline constexpr Status STATUS_STRFL_NO_TEXT = 6970;

class GStringFile : public GLineFileBase {
 public:
  // Records 5001 and leaves the object without its private block when memory is short; every
  // operation then answers 5000.
  GStringFile();
  ~GStringFile() override;
  GStringFile(const GStringFile&) = delete;
  GStringFile& operator=(const GStringFile&) = delete;

  // 5771 when not open, else 5017.
  [[nodiscard]] Status Remove() override;
  // 5771 when not open; else forgets the file.
  [[nodiscard]] Status Close() override;
  // 5771 when not open, else 5017.
  [[nodiscard]] Status Flush() override;
  [[nodiscard]] Status GetPath(std::string* out) override;
  [[nodiscard]] Status IsNotReadable(int* out) override;     // 0 while open
  [[nodiscard]] Status IsNotWritable(int* out) override;     // 1 while open
  [[nodiscard]] Status IsOpenForReading(int* out) override;  // 1 while open
  [[nodiscard]] Status IsExtendedMode(int* out) override;    // 0 while open
  [[nodiscard]] Status IsOpen(bool* out) override;
  // 5770 when open, else 5012.
  [[nodiscard]] Status Create(const std::string& path, int mode) override;
  // Loads the file; 5770 when open. Failures of reading it (6242 when it does not exist), 5000
  // for a format error (with its pending message), 6782 for a line of more than 32,767
  // characters; the object then stays closed.
  [[nodiscard]] Status OpenRead(const std::string& path) override;
  // 5770 when open, else 5012.
  [[nodiscard]] Status Open(const std::string& path, int mode, bool keep) override;

  // The text of id in language; 5771 when not open, 6970 when the file has no such text.
  [[nodiscard]] Status GetText(LanguageNumber language, TextId id, std::string* out) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
