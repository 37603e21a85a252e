// Profile files: the dimension profiles (Dprof/dprof.h) of one dimension, kept in a configuration
// file (Cfgfl/cfgfl.h, file kind 9, extension qxp):
//
//   [_Summary]
//   Dimension=<the name of the dimension whose profiles the file holds>
//   [<profile name>]
//   Desc-<language code>=<description>      one per language whose description is not empty
//   Code1=<codes 1 to 16, joined by commas>  Code2=<codes 17 to 32> ...; none without codes
//
// Codes are written so that they read back exactly: each double quote in a code is doubled, and
// a code that holds a comma, begins with a double quote, has a blank at either end or ends in '+'
// (or an empty code standing alone in its value) is enclosed in double quotes. When codes are
// read, every key of the section whose first four characters are "Code" (in any case)
// contributes its value in file order. A piece of a value that begins with a double quote and
// whose closing quote is followed by a comma or the end of the value is an enclosed code: it runs
// over commas and loses its enclosing quotes. Any other piece runs to the next comma (a value
// ending in a comma gives a last empty code). In both, "" stands for "; other quotes stay.
//
// GDimProfileFile implements the text-file interface of Lnfile/lnfile.h by forwarding to an inner
// GConfigFile. The writing operations (WriteDimensionName, WriteProfile, RemoveProfile) need a
// file opened with CreateNew or OpenForWriting (5017 otherwise) and are all-or-nothing: the change
// is made on a copy of the file in the same folder, which is flushed to disk and renamed over the
// file, so that a failure at any step leaves the file exactly as it was. The section "_Summary"
// is never taken for a profile: writing or removing a profile of that name is refused (5000).
//
// Statuses: 6210 "_Summary", its "Dimension" or a description cannot be read; 6212 no section of
// the profile's name; 6216 the profile's dimension is not the file's; 6217 a name or description
// too long; the configuration file's statuses otherwise. One thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "Cfgfl/cfgfl.h"
#include "Dprof/dprof.h"
#include "Lnfile/lnfile.h"

inline constexpr const char* GDPROFL_SUMMARY_SECTION = "_Summary";
inline constexpr const char* GDPROFL_DIMENSION_KEY = "Dimension";
inline constexpr const char* GDPROFL_DESCRIPTION_PREFIX = "Desc-";
inline constexpr const char* GDPROFL_CODE_PREFIX = "Code";
inline constexpr std::size_t GDPROFL_CODES_PER_KEY = 16;

// Profile walk: the name of a profile's section.
using GDimProfileSectionCallback = Status (*)(const std::string& section, void* context, bool* stop);

class GDimProfileFile : public GLineFileBase {
 public:
  // Throws ThrownStatus (5001, traced) when the inner configuration file cannot be made.
  GDimProfileFile();
  // An open file is closed.
  ~GDimProfileFile() override;
  GDimProfileFile(const GDimProfileFile&) = delete;
  GDimProfileFile& operator=(const GDimProfileFile&) = delete;

  // The text-file interface, forwarded to the inner file.
  [[nodiscard]] Status Remove() override;
  [[nodiscard]] Status Close() override;
  [[nodiscard]] Status Flush() override;
  [[nodiscard]] Status GetPath(std::string* out) override;
  [[nodiscard]] Status IsNotReadable(int* out) override;
  [[nodiscard]] Status IsNotWritable(int* out) override;
  [[nodiscard]] Status IsOpenForReading(int* out) override;
  [[nodiscard]] Status IsExtendedMode(int* out) override;
  [[nodiscard]] Status IsOpen(bool* out) override;
  [[nodiscard]] Status Create(const std::string& path, int mode) override;
  [[nodiscard]] Status OpenRead(const std::string& path) override;
  [[nodiscard]] Status Open(const std::string& path, int mode, bool keep) override;

  // A new, empty file for writing; an existing file is replaced by an empty one in one step.
  [[nodiscard]] Status CreateNew(const std::string& path);
  [[nodiscard]] Status OpenForReadOnly(const std::string& path);
  // An existing file, for reading and writing.
  [[nodiscard]] Status OpenForWriting(const std::string& path);

  // "Dimension" of "_Summary"; 6210 when the section or the key is missing.
  [[nodiscard]] Status ReadDimensionName(std::string* out);
  [[nodiscard]] Status WriteDimensionName(std::string_view name);
  [[nodiscard]] Status FindSection(std::string_view profileName, bool* found);
  // Clears the profile and reads the named one into it; on failure the profile is left empty.
  // 6212 without such a section; 5000 with pending text 6210 when a code repeats.
  [[nodiscard]] Status ReadProfile(std::string_view profileName, GDimProfile* profile);
  // Adds the codes of the named section that the profile does not hold yet, in file order;
  // nothing else changes. On failure the profile is as it was. 6212 without such a section.
  [[nodiscard]] Status MergeProfile(std::string_view profileName, GDimProfile* profile);
  // Replaces the profile's section (or adds it) with the profile's descriptions and codes. 6216
  // when the profile's dimension name differs (letter case aside) from the file's.
  [[nodiscard]] Status WriteProfile(const GDimProfile& profile);
  [[nodiscard]] Status RemoveProfile(std::string_view profileName);
  // The description in the language, or an empty text when the section has none.
  [[nodiscard]] Status GetProfileDescription(std::string_view profileName, std::string* out,
                                             LanguageNumber language);
  // Clears *stop and calls the callback with each section's name in file order, "_Summary" left
  // out, until it sets *stop or fails. The callback may read the same file.
  [[nodiscard]] Status ForEachProfile(GDimProfileSectionCallback callback, void* context, bool* stop);

 private:
  std::unique_ptr<GConfigFile> inner_;
  bool writable_ = false;
};
