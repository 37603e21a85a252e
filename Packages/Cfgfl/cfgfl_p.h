// The implementation record of GConfigFile and the line reader shared by reading and writing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "Cfgfl/cfgfl.h"
#include "Lnfile/lnfile.h"

// Where the reader stands in the file: the line read last and what it made of it.
struct ConfigPlace {
  bool inSection = false;        // a header has been read since the last rewind
  std::string line;              // the line read last, trailing white space removed
  std::string section;           // the name from the header read last
  std::string key;               // the key from the entry line read last
  ConfigLineKind kind = CONFIGLINE_NONE;
  std::uint32_t linePos = 0;     // offset of the line read last (at the end: the file's length)
  std::uint32_t sectionPos = 0;  // offset of the header read last
  std::uint32_t keyPos = 0;      // offset of the entry line read last
};

struct GConfigFile::Record {
  GLineFile file;
  bool readOnly = true;
  std::int32_t walkDepth = 0;
  ConfigPlace place;
};

namespace cfgfl {

bool IsSpace(char c);
bool EqualNoCase(std::string_view a, std::string_view b);
void TrimRight(std::string* text);

// Classifies line (trailing white space already removed), read at pos, into place, as the line
// reader does: a continuation when the line before it ended in '+', else empty, comment, header
// (5733 when refused) or entry line (5734 when refused).
Status ClassifyLine(ConfigPlace* place, const std::string& line, std::uint32_t pos);
// Reads the next line of the file and classifies it; at the end of the file *eof is true (5000
// when a continuation line was due).
Status ReadConfigLine(GConfigFile::Record& r, bool* eof);
// The reader's place becomes the start of a fresh read at pos.
Status Rewind(GConfigFile::Record& r, std::uint32_t pos);
// A file open for writing is closed and opened for reading; a closed file gives 5771.
Status MakeReadable(GConfigFile::Record& r);

// Visits the entries of a section (5731 when it is missing) until *stop is set.
using EntryVisitor = std::function<Status(std::string* key, std::string* value, bool* stop)>;
Status WalkSection(GConfigFile::Record& r, std::string_view section, const EntryVisitor& visit, bool* stop);
// Visits every section header: the current section first, then the others in file order.
using SectionVisitor = std::function<Status(std::string* name, bool* stop)>;
Status WalkSections(GConfigFile::Record& r, const SectionVisitor& visit, bool* stop);
bool KeyMatches(const GConfigKey& key, const std::string& name, const std::string& value);

}  // namespace cfgfl
