// The settings with which the HTML output renders a table, its notes or its summary as a page.
//
// The export and summary code fill one GHtmlOptions and hand it to the HTML writer, which reads it
// through the getters. Defaults: headings of empty parts are written, no title (not linked), no
// base address, no number format of its own, META elements written, no keywords element, page
// mode 0, dialect 1, no script.
//
// Page modes: 1 and 2 put the script text into the page (the writer has a form for each); 3 writes
// no title heading. The dialect, the write-META flag, the script and the title link have no
// setter: they keep their defaults.
//
// A GHtmlOptions whose construction failed has no settings block and answers every operation with
// 5000.
#pragma once

#include <cstdint>
#include <string>

#include "Log/status.h"

class GNumberFormat;

// GHtmlOptions::GetTitleLink while the title is not linked.
inline constexpr Status STATUS_TRANS_TITLE_NOT_LINKED = 9100;

class GHtmlOptions {
 public:
  GHtmlOptions();
  ~GHtmlOptions();
  GHtmlOptions(const GHtmlOptions&) = delete;
  GHtmlOptions& operator=(const GHtmlOptions&) = delete;

  [[nodiscard]] Status GetShowEmpty(bool* out) const;
  [[nodiscard]] Status SetShowEmpty(bool on);
  // has tells whether a title was set; out is written only when it was.
  [[nodiscard]] Status GetTitle(std::string* out, bool* has) const;
  [[nodiscard]] Status SetTitle(const std::string& title);
  [[nodiscard]] Status GetTitleLinked(bool* out) const;
  // Also empties the title link.
  [[nodiscard]] Status SetTitleLinked(bool on);
  // 9100 while the title is not linked.
  [[nodiscard]] Status GetTitleLink(std::string* out) const;
  [[nodiscard]] Status GetBaseUrl(std::string* out) const;
  [[nodiscard]] Status SetBaseUrl(const std::string& url);
  // has tells whether a number format was set; out receives its settings only when it was.
  [[nodiscard]] Status GetNumberFormat(GNumberFormat* out, bool* has) const;
  [[nodiscard]] Status SetNumberFormat(const GNumberFormat& format);
  [[nodiscard]] Status GetWriteMeta(bool* out) const;
  [[nodiscard]] Status GetWriteKeywords(bool* out) const;
  [[nodiscard]] Status SetWriteKeywords(bool on);
  [[nodiscard]] Status GetPageMode(std::int32_t* out) const;
  [[nodiscard]] Status SetPageMode(std::int32_t mode);
  [[nodiscard]] Status GetDialect(std::int32_t* out) const;
  // has tells whether a script is present; out is written only when it is.
  [[nodiscard]] Status GetScript(std::string* out, bool* has) const;

 private:
  struct Block;
  Block* block_ = nullptr;
};
