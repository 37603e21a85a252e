// Fuzzes the text-line file with arbitrary file contents.
//
//   MARVIX_FUZZ_SEED_DIR=corpus ./lnfile_fuzz corpus -max_total_time=150
//
// Each input is read line by line and compared with a plain model of the format (line end taken
// from the first LF, else CR, else CR LF; only that line end ends a line); every line is read a
// second time from its remembered position, and from positions the input picks. Then a line is
// appended to the file kept open with its own line end, and the file must hold exactly the old
// bytes, the line and that line end.
//
// With MARVIX_FUZZ_BIG=1, an input beginning with 0x01 is spread over more than the 1 MiB read
// buffer first (see below), so lines cross the buffer's refills. Such inputs cost a hundred times
// more, so this is a run of its own.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Lnfile/lnfile.h"
#include "Log/log.h"
#include "fuzz_support.h"

namespace {

constexpr const char* kTarget = "lnfile_fuzz";
std::string g_path;
bool g_big = false;

std::string ModelLineEnd(const std::string& bytes) {
  // The line end is decided within the first read buffer.
  const std::string head = bytes.substr(0, GLINEFILE_MAX_READ_BUFFER);
  const std::size_t lf = head.find('\n');
  if (lf != std::string::npos) return lf > 0 && head[lf - 1] == '\r' ? "\r\n" : "\n";
  return head.find('\r') != std::string::npos ? "\r" : "\r\n";
}

// The next line of bytes from pos, as the model reads it: false at the end of the data.
// *fits is false when the line and its line end do not fit the read buffer.
bool ModelLine(const std::string& bytes, const std::string& end, std::size_t* pos, std::string_view* line,
               bool* fits) {
  if (*pos >= bytes.size()) return false;
  const std::size_t room = bytes.size() < GLINEFILE_MAX_READ_BUFFER ? bytes.size() : GLINEFILE_MAX_READ_BUFFER;
  const std::size_t hit = bytes.find(end, *pos);
  const std::size_t stop = hit == std::string::npos ? bytes.size() : hit;
  const std::size_t next = hit == std::string::npos ? bytes.size() : hit + end.size();
  *fits = next - *pos <= room;
  *line = std::string_view(bytes).substr(*pos, stop - *pos);
  *pos = next;
  return true;
}

// Reads the file from `from` to its end and compares every line and position with the model.
void CompareFrom(GLineFile* f, const std::string& bytes, const std::string& end, std::uint32_t from) {
  fuzz::Require(f->SetPosition(from) == STATUS_OK, kTarget, "cannot go to a position in the file");
  std::size_t model = from;
  std::string line;
  for (;;) {
    std::uint32_t pos = 0;
    fuzz::Require(f->GetPosition(&pos) == STATUS_OK, kTarget, "no position");
    const std::size_t start = model;
    std::string_view expected;
    bool fits = true;
    const bool more = ModelLine(bytes, end, &model, &expected, &fits);
    bool eof = false;
    const Status st = f->ReadLine(&line, &eof);
    if (st != STATUS_OK) {
      fuzz::Require(more && !fits && st == STATUS_LNFILE_LINE_TOO_LONG, kTarget, "a read failed");
      return;
    }
    if (eof) {
      fuzz::Require(!more, kTarget, "fewer lines than the file holds");
      return;
    }
    fuzz::Require(more && fits, kTarget, "more lines than the file holds");
    fuzz::Require(pos == start && line == expected, kTarget, "a line read is not the file's");
  }
}

// The starts of the last `count` lines.
std::vector<std::uint32_t> LastLineStarts(const std::string& bytes, const std::string& end, std::size_t count) {
  std::vector<std::uint32_t> starts;
  std::size_t pos = 0;
  std::string_view line;
  bool fits = true;
  for (std::size_t at = pos; ModelLine(bytes, end, &pos, &line, &fits); at = pos) {
    starts.push_back(static_cast<std::uint32_t>(at));
    if (starts.size() > count) starts.erase(starts.begin());
  }
  return starts;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  (void)GLog_Register("marvix.log");
  g_path = fuzz::NewTempDir(kTarget) + "/lines.txt";
  const char* big = std::getenv("MARVIX_FUZZ_BIG");
  g_big = big != nullptr && std::string(big) == "1";
  fuzz::WriteSeeds({
      {"crlf.txt", "first\r\nsecond\rwith CR\r\n\r\nlast"},
      {"lf.txt", "a\nb\r\nc\n"},
      {"cr.txt", "a\rb\rc"},
      {"big.txt", "\x01 a line that repeats\r\n"},
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  if (g_big && size > 0 && data[0] == 0x01) {
    // The rest three times, between two long runs of text: over the read buffer, with lines that
    // fit it but cross its end (or, without line ends, one line that does not fit).
    const std::string rest = bytes.substr(1);
    const std::string run(GLINEFILE_MAX_READ_BUFFER * 3 / 5, 'x');
    bytes = rest + run + rest + run + rest;
  }
  fuzz::WriteBytes(g_path, bytes.data(), bytes.size());
  const std::string end = ModelLineEnd(bytes);
  {
    GLineFile f;
    fuzz::Require(f.OpenRead(g_path) == STATUS_OK, kTarget, "cannot open the file for reading");
    std::string lineEnd;
    fuzz::Require(f.GetLineEnd(&lineEnd) == STATUS_OK && lineEnd == end, kTarget, "the wrong line end");
    CompareFrom(&f, bytes, end, 0);
    // Again from the last line starts, and from arbitrary offsets the input names; a file over the
    // read buffer from its last line and one offset only, since each pass reads it whole.
    const bool big = bytes.size() > GLINEFILE_MAX_READ_BUFFER;
    for (std::uint32_t start : LastLineStarts(bytes, end, big ? 1 : 8)) CompareFrom(&f, bytes, end, start);
    for (std::size_t i = 0; i + 1 < size && i < (big ? 2u : 16u); i += 2)
      CompareFrom(&f, bytes, end, static_cast<std::uint32_t>((data[i] * 256u + data[i + 1]) % (bytes.size() + 1)));
    fuzz::Require(f.SetPosition(static_cast<std::uint32_t>(bytes.size() + 1)) == STATUS_LNFILE_PAST_END, kTarget,
                  "a position past the end was taken");
    fuzz::Require(f.Close() == STATUS_OK, kTarget, "closing a file read failed");
  }
  {
    GLineFile f;
    fuzz::Require(f.Open(g_path, 1, true) == STATUS_OK, kTarget, "cannot open the file for writing");
    fuzz::Require(f.WriteLine("appended") == STATUS_OK, kTarget, "cannot write a line");
    fuzz::Require(f.Close() == STATUS_OK, kTarget, "closing a file written failed");
    fuzz::Require(fuzz::ReadBytes(g_path) == bytes + "appended" + end, kTarget, "the line was not appended as written");
  }
  (void)GLog_Clear();
  return 0;
}
