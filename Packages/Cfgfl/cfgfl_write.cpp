// The writing operations of GConfigFile: setting a key's value and removing a section.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Cfgfl/cfgfl.h"
#include "Cfgfl/cfgfl_p.h"
#include "Fnutil/fnkind.h"
#include "Fnutil/fnutil.h"
#include "Log/log.h"
#include "Nfile/nfile.h"
#include "Str/strclass.h"

using namespace cfgfl;

namespace {

constexpr const char* kCrLf = "\r\n";

// A key the reader would read back as the same key: no blanks around it (the reader trims them),
// not a comment or a header, no '=' (it ends the key) and nothing that ends a line.
Status CheckKey(const std::string& key) {
  if (key.empty() || key.size() > GCFGFL_MAX_KEY) return GLOG_TRACE(STATUS_CFGFL_BAD_KEY);
  if (key.find_first_of("=\t\r\n") != std::string::npos) return GLOG_TRACE(STATUS_CFGFL_BAD_KEY);
  if (IsSpace(key.front()) || IsSpace(key.back()) || key.front() == ';' || key.front() == '[')
    return GLOG_TRACE(STATUS_CFGFL_BAD_KEY);
  return STATUS_OK;
}

// A section name the reader would accept and read back unchanged.
Status CheckSectionName(std::string_view name) {
  if (name.empty() || name.size() > GCFGFL_MAX_SECTION) return GLOG_TRACE(STATUS_CFGFL_BAD_SECTION);
  if (name.find_first_of("]\t\r\n") != std::string_view::npos) return GLOG_TRACE(STATUS_CFGFL_BAD_SECTION);
  if (IsSpace(name.front()) || IsSpace(name.back())) return GLOG_TRACE(STATUS_CFGFL_BAD_SECTION);
  return STATUS_OK;
}

// The entry as written: key, '=', the value cut into pieces joined by '+' and the line end, and
// the line end. A value that would not read back as given is refused: the reader removes trailing
// white space and takes a final '+' as a continuation, and the format has no more than 375 pieces.
Status FormatEntry(const std::string& key, const std::string& value, const std::string& lineEnd, std::string* out) {
  GLOG_CHECK(CheckKey(key));
  if (value.size() >= GCFGFL_VALUE_LIMIT || value.find_first_of("\t\r\n") != std::string::npos)
    return GLOG_TRACE(STATUS_CFGFL_BAD_VALUE);
  if (!value.empty() && (value.back() == '+' || IsSpace(value.back()))) return GLOG_TRACE(STATUS_CFGFL_BAD_VALUE);
  const std::string separator = "+" + lineEnd;
  std::string wrapped;
  // No cut at 375 pieces here: a value that needs more is refused below, not shortened.
  GLOG_CHECK(GStr_WrapText(value, &wrapped, separator, static_cast<std::uint32_t>(GCFGFL_VALUE_LIMIT),
                           GCFGFL_PIECE_WIDTH));
  std::uint32_t pieces = 1;
  for (std::size_t at = wrapped.find(separator); at != std::string::npos; at = wrapped.find(separator, at + 1))
    ++pieces;
  if (pieces > GCFGFL_MAX_PIECES) return GLOG_TRACE(STATUS_CFGFL_BAD_VALUE);
  *out = key + "=" + wrapped + lineEnd;
  return STATUS_OK;
}

Status CheckWritable(const GConfigFile::Record& r) {
  if (r.readOnly) return GLOG_TRACE(STATUS_ACCESS_DENIED);
  if (r.walkDepth > 0) return GLOG_TRACE(STATUS_CFGFL_WALK_ACTIVE);
  return STATUS_OK;
}

// Whether the file is not empty and does not end in its own line end: only that ends a line (a
// lone LF at the end of a CR LF file stays inside the last line).
Status LacksFinalLineEnd(const std::string& path, const std::string& lineEnd, bool* lacks) {
  *lacks = false;
  std::FILE* f = nullptr;
  GLOG_CHECK(GNfile_OpenRead(path, &f));
  std::uint32_t size = 0;
  Status st = GNfile_GetSize(f, &size);
  std::string tail(lineEnd.size(), '\0');
  const bool fits = size >= tail.size();
  if (st == STATUS_OK && size > 0 && fits)
    st = GNfile_ReadAt(f, size - static_cast<std::uint32_t>(tail.size()), static_cast<std::uint32_t>(tail.size()),
                       tail.data());
  const Status closed = GNfile_Close(&f);
  if (st == STATUS_OK) st = closed;
  if (st != STATUS_OK) return GLOG_TRACE(st);
  *lacks = size > 0 && (!fits || tail != lineEnd);
  return STATUS_OK;
}

// Reads the lines left (so a malformed one fails here), then opens the file for writing at its
// end, first ending its last line when it lacks a line end.
Status ReopenForAppend(GConfigFile::Record& r) {
  int notWritable = 0;
  GLOG_CHECK(r.file.IsNotWritable(&notWritable));
  if (notWritable != 1) return STATUS_OK;
  for (bool eof = false; !eof;) GLOG_CHECK(ReadConfigLine(r, &eof));
  std::string path, lineEnd;
  GLOG_CHECK(r.file.GetPath(&path));
  GLOG_CHECK(r.file.GetLineEnd(&lineEnd));
  GLOG_CHECK(r.file.Close());
  bool lacksLineEnd = false;
  GLOG_CHECK(LacksFinalLineEnd(path, lineEnd, &lacksLineEnd));
  GLOG_CHECK(r.file.Open(path, 1, true));
  if (lacksLineEnd) GLOG_CHECK(r.file.Write(lineEnd));
  return STATUS_OK;
}

// Copies the file into out, putting text in place of the bytes start to end; the lines copied
// are classified into outPlace as the reader would see them in the new file. *met tells whether
// start was found.
Status CopyReplacing(GConfigFile::Record& r, GLineFile& out, std::uint32_t start, std::uint32_t end,
                     const std::string& text, ConfigPlace* outPlace, bool* met) {
  *met = false;
  bool first = true;
  GLOG_CHECK(Rewind(r, 0));
  for (;;) {
    bool eof = false;
    GLOG_CHECK(ReadConfigLine(r, &eof));
    if (!*met && r.place.linePos == start) {
      *met = true;
      GLOG_CHECK(out.Write(text));
      first = first && text.empty();
      GLOG_CHECK(Rewind(r, end));
      continue;
    }
    if (eof) return STATUS_OK;
    std::uint32_t pos = 0;
    GLOG_CHECK(out.GetPosition(&pos));
    // The reader takes the line end from the file's first LF. A line of a CR LF file may hold a
    // lone LF; written first, it would make the new file read as an LF file, so an empty line
    // goes before it.
    if (first && r.place.line.find('\n') != std::string::npos) {
      GLOG_CHECK(out.WriteLine(std::string()));
      GLOG_CHECK(ClassifyLine(outPlace, std::string(), pos));
      GLOG_CHECK(out.GetPosition(&pos));
    }
    first = false;
    GLOG_CHECK(out.WriteLine(r.place.line));
    GLOG_CHECK(ClassifyLine(outPlace, r.place.line, pos));
  }
}

// Makes the rename below durable; a folder that cannot be synced loses nothing but durability.
void SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

// Replaces the bytes start to end of the file with text. The new content is written to a new
// temporary file in the same folder, flushed to disk and renamed over the file, so the file on
// disk is at every moment either the old or the new one. The file is left open for reading.
Status ReplaceRange(GConfigFile::Record& r, std::uint32_t start, std::uint32_t end, const std::string& text) {
  std::string path, folder, temp;
  GLOG_CHECK(r.file.GetPath(&path));
  GLOG_CHECK(GFnutil_GetFolder(path, &folder));
  GLOG_CHECK(GFnutil_MakeTempPathIn(&temp, folder, FILEKIND_CONFIG));

  GLineFile out;
  Status st = out.Open(temp, 1, false);  // CR LF line ends
  if (st != STATUS_OK) {
    (void)GNfile_Delete(temp);
    return GLOG_TRACE(st);
  }
  ConfigPlace outPlace;
  bool met = false;
  st = CopyReplacing(r, out, start, end, text, &outPlace, &met);
  // The range was located just before: missing it means the file is not what was read.
  if (st == STATUS_OK && !met) st = GLOG_TRACE(STATUS_FAILURE);
  if (st == STATUS_OK) st = out.Flush();
  if (st == STATUS_OK) st = out.Close();
  if (st != STATUS_OK) {
    bool open = false;
    if (out.IsOpen(&open) == STATUS_OK && open) {
      if (out.Remove() != STATUS_OK) (void)out.Close();
    }
    (void)GNfile_Delete(temp);
    return GLOG_TRACE(st);
  }

  GNfile_TakeTargetMode(temp, path);
  st = r.file.Close();
  if (st == STATUS_OK) st = GNfile_Rename(temp, path);
  if (st != STATUS_OK) {
    (void)GNfile_Delete(temp);
    bool open = false;
    if (r.file.IsOpen(&open) == STATUS_OK && !open) (void)r.file.OpenRead(path);
    return GLOG_TRACE(st);
  }
  SyncFolder(folder);
  GLOG_CHECK(r.file.OpenRead(path));
  r.place = outPlace;
  return STATUS_OK;
}

}  // namespace

Status GConfigFile::SetValue(std::string_view section, const GConfigKey& key, const std::string& value) {
  if (r_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  try {
    GLOG_CHECK(CheckWritable(*r_));
    GLOG_CHECK(CheckSectionName(section));
    std::string entry;
    GLOG_CHECK(FormatEntry(key.name, value, kCrLf, &entry));  // refuses before anything changes
    GLOG_CHECK(MakeReadable(*r_));

    bool exists = false;
    bool stop = false;
    GLOG_CHECK(WalkSections(
        *r_,
        [&](std::string* name, bool* stopWalk) {
          if (EqualNoCase(*name, section)) *stopWalk = true;
          return STATUS_OK;
        },
        &stop));
    exists = stop;

    if (exists) {
      // The range of the matching entry, from its first line to just after its last; without a
      // match, the empty range at the end of the section.
      bool matched = false;
      std::uint32_t start = 0, end = 0;
      stop = false;
      GLOG_CHECK(WalkSection(
          *r_, section,
          [&](std::string* name, std::string* entryValue, bool* stopWalk) {
            if (KeyMatches(key, *name, *entryValue)) {
              matched = true;
              *stopWalk = true;
            }
            return STATUS_OK;
          },
          &stop));
      if (matched) {
        start = r_->place.keyPos;
        GLOG_CHECK(r_->file.GetPosition(&end));
      } else {
        start = end = r_->place.linePos;
      }
      // A rewrite writes CR LF throughout, so the entry takes CR LF too.
      GLOG_CHECK(ReplaceRange(*r_, start, end, entry));
      return STATUS_OK;
    }

    GLOG_CHECK(ReopenForAppend(*r_));
    std::uint32_t headerPos = 0;
    GLOG_CHECK(r_->file.GetPosition(&headerPos));
    if (!(r_->place.inSection && EqualNoCase(r_->place.section, section))) {
      GLOG_CHECK(r_->file.WriteLine("[" + std::string(section) + "]"));
      r_->place.linePos = headerPos;
      r_->place.sectionPos = headerPos;
    }
    std::string lineEnd;
    GLOG_CHECK(r_->file.GetLineEnd(&lineEnd));
    GLOG_CHECK(FormatEntry(key.name, value, lineEnd, &entry));
    GLOG_CHECK(r_->file.Write(entry));
    r_->place.inSection = true;
    r_->place.section.assign(section);
    r_->place.line.clear();
    r_->place.kind = CONFIGLINE_ENTRY_END;
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GConfigFile::RemoveSection(std::string_view section) {
  if (r_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  try {
    GLOG_CHECK(CheckWritable(*r_));
    GLOG_CHECK(MakeReadable(*r_));
    GLOG_CHECK(Rewind(*r_, 0));
    bool found = false;
    std::uint32_t start = 0, end = 0;
    for (;;) {
      bool eof = false;
      GLOG_CHECK(ReadConfigLine(*r_, &eof));
      if (eof) {
        end = r_->place.linePos;
        break;
      }
      if (r_->place.kind != CONFIGLINE_SECTION) continue;
      if (found) {
        end = r_->place.linePos;
        break;
      }
      if (EqualNoCase(r_->place.section, section)) {
        found = true;
        start = r_->place.linePos;
      }
    }
    if (!found) return GLOG_TRACE(STATUS_CFGFL_NO_SECTION);
    GLOG_CHECK(ReplaceRange(*r_, start, end, std::string()));
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}
