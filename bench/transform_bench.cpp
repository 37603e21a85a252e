// New fields of a 10^7-record extract (the generator's person records): recoding REGION into
// three areas and banding INCOME into automatic bands through the transforms, beside writing the
// same codes with the engine's extract calls alone.
//
//   Recode_Region       GBld_RecodeTable: the items, the codes counted per item, texts
//   Reband_Income       GBld_RebandTable with the automatic bands of the field's range
//   Engine_RecodeRegion the source's codes read with GOrbis_TryReadExtractCode, mapped through an
//                       array, counted per item and written with GOrbis_WriteExtractCodes into a
//                       new extract, then the counts as its frequency field (as the transforms do)
//   Engine_BandIncome   the source's numbers read with GOrbis_TryReadExtractNumber, banded by
//                       arithmetic on the same bounds and written and counted the same way
//   Plain_RecodeRegion  the physical floor: the source field data file read whole with read(),
//                       its components found through the file's directory and index, each packed
//                       code mapped through an array, counted and packed at the new width into a
//                       buffer, written to a new file with write() and synced
//   Plain_BandIncome    the same over the numbers: each one decoded, banded by arithmetic, counted,
//                       its band packed a byte a record, written and synced
//
// The plain passes' counts are checked against the transforms' frequency fields.
//
// Each run writes a new field data file, deleted untimed afterwards. Before any time counts, the
// transforms' codes are compared with the plain ones. The extract is the one of build_bench
// ($MARVIX_BENCH_DATA, default a kept folder in the temporary folder), made when missing.
//
//   build-bench/bench/transform_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Bld/reband.h"
#include "Bld/recode.h"
#include "Blddef/blddef.h"
#include "Bndtbl/bndtbl.h"
#include "Langm/langm.h"
#include "Orbis/nulljob.h"
#include "Orbis/orbis.h"
#include "Orbis/orbisext.h"
#include "Orbis/orbisfld.h"
#include "Orbis/orbisfmt.h"
#include "Orbisu/orbisu.h"
#include "benchextract.h"

namespace {

using benchextract::Check;
using benchextract::kRecords;

struct Data {
  std::string dir, region, income;
  double minimum = 0, maximum = 0;
  ExtractInfo regionInfo, incomeInfo;
  BandTable<Band> bands;
  GNullJobStatus job;
};


void Fill(RecodeTable* table) {
  table->rows = {{"1", 0, {0, 1, 2}}, {"2", 0, {3, 4, 5, 6}}, {"3", 0, {7, 8, 9}}};
}

Data& Prepared() {
  static Data* data = [] {
    benchextract::StartEngine("transform_bench");
    auto* d = new Data;
    d->dir = benchextract::DataFolder();
    GBuildDefinition def;
    benchextract::PrepareExtract(&def);
    d->region = benchextract::FieldFile(def, "REGION");
    d->income = benchextract::FieldFile(def, "INCOME");
    TableHandle t = ORBIS_NO_TABLE;
    Check(GOrbis_OpenTable(d->income, 2, &t) == STATUS_OK, "open income");
    ExtractInfo info;
    Check(GOrbis_GetExtractInfo(t, &info) == STATUS_OK, "income info");
    d->incomeInfo = info;
    // The range of the present values.
    std::uint8_t empty = 0, found = 0, missing = 0;
    double v = 0, lo = 1e300, hi = -1e300;
    Check(GOrbis_RewindExtractNumbers(t, &empty) == STATUS_OK, "rewind");
    for (;;) {
      Check(GOrbis_TryReadExtractNumber(t, &found, &v, &missing) == STATUS_OK, "number");
      if (found == 0) break;
      if (missing == 0) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
      }
    }
    Check(GOrbis_CloseTable(&t) == STATUS_OK, "close");
    Check(GOrbis_OpenTable(d->region, 2, &t) == STATUS_OK, "open region");
    Check(GOrbis_GetExtractInfo(t, &d->regionInfo) == STATUS_OK, "region info");
    Check(GOrbis_CloseTable(&t) == STATUS_OK, "close");
    Check(d->regionInfo.codeStorage == ORBIS_EXTRACT_PACKED, "packed region codes");
    d->minimum = lo;
    d->maximum = hi;
    Check(GBndtbl_AddAutomaticBands(&d->bands, true, static_cast<std::uint32_t>(kRecords), lo, hi) == STATUS_OK,
          "bands");
    return d;
  }();
  return *data;
}

std::string OutPath(const char* name) { return Prepared().dir + "/" + name + ".qxd"; }

void Remove(const std::string& path) { std::filesystem::remove(path); }

// The new extract of the plain runs: items 0 .. count - 1, an extract with the source's stamps.
TableHandle NewExtract(const std::string& path, TableHandle source, std::int32_t items) {
  TableHandle t = ORBIS_NO_TABLE;
  Check(GOrbis_CreateTableWithoutData(path, &t, ORBIS_FORMAT_LONG) == STATUS_OK, "create");
  for (std::int32_t i = 0; i < items; ++i) {
    std::int32_t item = 0;
    Check(GOrbis_AddItem(t, 0, std::to_string(i), &item) == STATUS_OK, "item");
  }
  Check(GOrbis_MakeExtract(t, 0, ORBIS_EXTRACT_CODED, 1) == STATUS_OK, "make extract");
  std::int32_t w = 0;
  Check(GOrbis_GetExtractInfoWord0(source, &w) == STATUS_OK && GOrbis_SetExtractInfoWord0(t, w) == STATUS_OK, "word 0");
  Check(GOrbis_GetExtractInfoWord1(source, &w) == STATUS_OK && GOrbis_SetExtractInfoWord1(t, w) == STATUS_OK, "word 1");
  return t;
}

class MappedCodes : public ExtractCodeSource {
 public:
  MappedCodes(TableHandle source, std::vector<std::int32_t>* counts) : source_(source), counts_(counts) {}
  Status Next(bool* found, std::int32_t* code) override {
    std::uint8_t f = 0;
    std::int32_t old = 0;
    const Status st = GOrbis_TryReadExtractCode(source_, &f, &old);
    *found = f != 0;
    if (*found) {
      *code = map_[static_cast<std::size_t>(old)];
      ++(*counts_)[static_cast<std::size_t>(*code)];
    }
    return st;
  }
  Status Rewind(bool* empty) override {
    std::uint8_t e = 0;
    const Status st = GOrbis_RewindExtractCodes(source_, &e);
    *empty = e != 0;
    return st;
  }

 private:
  TableHandle source_;
  std::vector<std::int32_t>* counts_;
  std::int32_t map_[10] = {0, 0, 0, 1, 1, 1, 1, 2, 2, 2};
};

class BandedNumbers : public ExtractCodeSource {
 public:
  BandedNumbers(TableHandle source, double start, double step, std::int32_t count, std::vector<std::int32_t>* counts)
      : source_(source), start_(start), step_(step), count_(count), counts_(counts) {}
  Status Next(bool* found, std::int32_t* code) override {
    std::uint8_t f = 0, missing = 0;
    double v = 0;
    const Status st = GOrbis_TryReadExtractNumber(source_, &f, &v, &missing);
    *found = f != 0;
    if (*found) {
      const auto band = static_cast<std::int32_t>(std::floor((v - start_) / step_));
      *code = missing != 0 ? count_ : std::min(band, count_ - 1);
      ++(*counts_)[static_cast<std::size_t>(*code)];
    }
    return st;
  }
  Status Rewind(bool* empty) override {
    std::uint8_t e = 0;
    const Status st = GOrbis_RewindExtractNumbers(source_, &e);
    *empty = e != 0;
    return st;
  }

 private:
  TableHandle source_;
  double start_, step_;
  std::int32_t count_;
  std::vector<std::int32_t>* counts_;
};

// The frequency field the transforms write: each item's count of records.
void WriteFrequencyField(TableHandle t, const std::vector<std::int32_t>& counts) {
  std::string name;
  Check(GLangm_FormatTextIn(GBLD_TEXT_FREQUENCY_FIELD, 0, &name) == STATUS_OK, "frequency name");
  std::int32_t field = 0;
  Check(GOrbisu_AddFieldWithAttributes(t, 0, name, ORBIS_FIELD_LONG, true, true, &field) == STATUS_OK, "frequency");
  for (std::size_t i = 0; i < counts.size(); ++i)
    Check(GOrbis_SetItemFieldInt(t, 0, field, static_cast<std::int32_t>(i), counts[i]) == STATUS_OK, "count");
}

std::vector<std::int32_t> ReadCodes(const std::string& path) {
  TableHandle t = ORBIS_NO_TABLE;
  Check(GOrbis_OpenTable(path, 2, &t) == STATUS_OK, "open result");
  std::vector<std::int32_t> codes(kRecords);
  std::uint8_t empty = 0;
  Check(GOrbis_RewindExtractCodes(t, &empty) == STATUS_OK, "rewind result");
  Check(GOrbis_ReadExtractCodes(t, kRecords, codes.data()) == STATUS_OK, "codes");
  Check(GOrbis_CloseTable(&t) == STATUS_OK, "close result");
  return codes;
}

void RunRecode(const std::string& out) {
  Data& d = Prepared();
  RecodeTable table;
  Fill(&table);
  TableHandle source = ORBIS_NO_TABLE;
  Check(GOrbis_OpenTable(d.region, 2, &source) == STATUS_OK, "open region");
  bool truncated = false;
  Check(GBld_RecodeTable(&d.job, source, d.dir + "/person.qxx", out, "AREA", ORBIS_FORMAT_LONG, 1, &table,
                         &truncated) == STATUS_OK,
        "recode");
  Check(GOrbis_CloseTable(&source) == STATUS_OK, "close region");
}

void RunReband(const std::string& out) {
  Data& d = Prepared();
  TableHandle source = ORBIS_NO_TABLE;
  Check(GOrbis_OpenTable(d.income, 2, &source) == STATUS_OK, "open income");
  Check(GBld_RebandTable(&d.job, source, out, "INCBAND", ORBIS_FORMAT_LONG, 1, &d.bands) == STATUS_OK, "reband");
  Check(GOrbis_CloseTable(&source) == STATUS_OK, "close income");
}

void RunPlain(const std::string& out, bool band) {
  Data& d = Prepared();
  TableHandle source = ORBIS_NO_TABLE;
  Check(GOrbis_OpenTable(band ? d.income : d.region, 2, &source) == STATUS_OK, "open source");
  double start = 0, step = 0;
  std::uint32_t count = 0;
  Check(GBndtbl_ComputeRange(true, kRecords, d.minimum, d.maximum, &start, &step, &count) == STATUS_OK, "range");
  const std::int32_t items = band ? static_cast<std::int32_t>(count) + 1 : 3;
  TableHandle t = NewExtract(out, source, items);
  std::vector<std::int32_t> counts(static_cast<std::size_t>(items));
  if (band) {
    BandedNumbers codes(source, start, step, static_cast<std::int32_t>(count), &counts);
    Check(GOrbis_WriteExtractCodes(t, kRecords, &codes) == STATUS_OK, "write");
  } else {
    MappedCodes codes(source, &counts);
    Check(GOrbis_WriteExtractCodes(t, kRecords, &codes) == STATUS_OK, "write");
  }
  WriteFrequencyField(t, counts);
  Check(GOrbis_CloseTable(&t) == STATUS_OK, "close new");
  Check(GOrbis_CloseTable(&source) == STATUS_OK, "close source");
}


// --- The physical floor: the field data file read and written plainly ----------------------------

std::uint32_t Le16(const std::uint8_t* p) { return static_cast<std::uint32_t>(p[0] | (p[1] << 8)); }
std::uint32_t Le32(const std::uint8_t* p) { return Le16(p) | (Le16(p + 2) << 16); }

// Calls visit(elements, count, size) for every component of a subfile from component `first` on,
// in order, straight from the bytes of the whole file (a component stored packed, with its bitmap
// of non-zero elements, is spread into scratch first).
template <class Visit>
void ForEachComponent(const std::vector<std::uint8_t>& file, int subfile, std::uint32_t first, Visit visit) {
  const std::uint8_t* dir = file.data() + 544 + subfile * 14;
  const std::uint32_t indexOffset = Le32(dir), capacity = Le32(dir + 4), count = Le32(dir + 8);
  const bool twoLevel = (Le16(dir + 12) & 1) != 0;
  std::vector<std::uint8_t> scratch;
  for (std::uint32_t c = first; c < count; ++c) {
    const std::uint8_t* entry = nullptr;
    if (twoLevel) {
      const std::uint32_t block = Le32(file.data() + indexOffset + (c / 4096) * 4) & 0x7FFFFFFF;
      entry = file.data() + block + (c % 4096) * 8;
    } else {
      Check(c < capacity, "plain index");
      entry = file.data() + indexOffset + c * 8;
    }
    const std::uint32_t at = Le32(entry);
    if (at == 0) continue;
    const std::uint8_t* p = file.data() + at;
    const std::uint32_t size = p[0] & 0x0F, rank = p[1];
    std::uint32_t n = 1;
    for (std::uint32_t r = 0; r < rank; ++r) n *= Le16(p + 2 + 2 * r);
    const std::uint8_t* data = p + 2 + 2 * rank;
    if ((p[0] & 0x80) != 0) {
      scratch.assign(static_cast<std::size_t>(n) * size, 0);
      const std::uint32_t words = (n - 1) / 16 + 1;
      const std::uint8_t* next = data + words * 2;
      for (std::uint32_t i = 0; i < n; ++i) {
        if ((Le16(data + (i / 16) * 2) & (0x8000U >> (i % 16))) == 0) continue;
        std::memcpy(scratch.data() + static_cast<std::size_t>(i) * size, next, size);
        next += size;
      }
      data = scratch.data();
    }
    visit(data, n, size);
  }
}

// The file's bytes in a buffer kept between runs (its pages are not faulted in again each run).
const std::vector<std::uint8_t>& ReadWhole(const std::string& path) {
  static std::vector<std::uint8_t> bytes;
  const int fd = ::open(path.c_str(), O_RDONLY);
  Check(fd >= 0, "plain open");
  const off_t size = ::lseek(fd, 0, SEEK_END);
  if (bytes.size() != static_cast<std::size_t>(size)) bytes.resize(static_cast<std::size_t>(size));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    Check(n > 0, "plain read");
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return bytes;
}

void WriteSynced(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  Check(fd >= 0, "plain create");
  Check(::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()), "plain write");
  Check(::fsync(fd) == 0, "plain sync");
  ::close(fd);
}

// Packs codes of `width` bits, lowest bits first.
struct Packer {
  Packer(std::uint32_t width, std::vector<std::uint8_t>* out) : width(width), out(*out) { this->out.clear(); }
  void Put(std::uint32_t code) {
    byte |= static_cast<std::uint8_t>(code << bit);
    bit += width;
    if (bit == 8) {
      out.push_back(byte);
      byte = 0;
      bit = 0;
    }
  }
  std::vector<std::uint8_t>& Done() {
    if (bit > 0) out.push_back(byte);
    return out;
  }
  std::uint32_t width, bit = 0;
  std::uint8_t byte = 0;
  std::vector<std::uint8_t>& out;
};

std::vector<std::int32_t> PlainRecode(const std::string& out) {
  const Data& d = Prepared();
  const std::vector<std::uint8_t>& file = ReadWhole(d.region);
  const std::uint32_t width = d.regionInfo.codeWidth;
  const std::int32_t map[16] = {0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 0, 0, 0, 0, 0, 0};
  std::vector<std::int32_t> counts(3, 0);
  static std::vector<std::uint8_t> packed(kRecords / 4 + 1);
  Packer packer(2, &packed);
  std::uint32_t left = static_cast<std::uint32_t>(kRecords);
  ForEachComponent(file, ORBIS_SUBFILE_EXTRACT_CODES, 1, [&](const std::uint8_t* data, std::uint32_t n, std::uint32_t) {
    const std::uint32_t perByte = 8 / width, mask = (1U << width) - 1;
    for (std::uint32_t b = 0; b < n && left > 0; ++b) {
      for (std::uint32_t k = 0; k < perByte && left > 0; ++k, --left) {
        const std::int32_t code = map[(data[b] >> (k * width)) & mask];
        ++counts[static_cast<std::size_t>(code)];
        packer.Put(static_cast<std::uint32_t>(code));
      }
    }
  });
  Check(left == 0, "plain record count");
  WriteSynced(out, packer.Done());
  return counts;
}

std::vector<std::int32_t> PlainBand(const std::string& out) {
  const Data& d = Prepared();
  const ExtractInfo& info = d.incomeInfo;
  const std::vector<std::uint8_t>& file = ReadWhole(d.income);
  double start = 0, step = 0;
  std::uint32_t bands = 0;
  Check(GBndtbl_ComputeRange(true, kRecords, d.minimum, d.maximum, &start, &step, &bands) == STATUS_OK, "range");
  const auto count = static_cast<std::int32_t>(bands);
  const double factor = info.scale == 0 ? 1.0 : info.scale;
  const double limit = info.lowLimit - 0.00001;
  std::vector<std::int32_t> counts(static_cast<std::size_t>(count) + 1, 0);
  static std::vector<std::uint8_t> codes(kRecords);
  codes.clear();
  ForEachComponent(file, ORBIS_SUBFILE_EXTRACT_NUMBERS, 0, [&](const std::uint8_t* data, std::uint32_t n, std::uint32_t size) {
    for (std::uint32_t i = 0; i < n; ++i) {
      double v = 0;
      if (size == 2) {
        v = static_cast<std::int16_t>(Le16(data + i * 2)) * factor;
      } else if (size == 4) {
        v = static_cast<std::int32_t>(Le32(data + i * 4)) * factor;
      } else {
        std::memcpy(&v, data + i * 8, 8);
      }
      const std::int32_t band =
          v < limit ? count : std::min(static_cast<std::int32_t>(std::floor((v - start) / step)), count - 1);
      ++counts[static_cast<std::size_t>(band)];
      codes.push_back(static_cast<std::uint8_t>(band));
    }
  });
  Check(codes.size() == static_cast<std::size_t>(kRecords), "plain number count");
  WriteSynced(out, codes);
  return counts;
}

// The frequency field of a transform's result.
std::vector<std::int32_t> Frequencies(const std::string& path) {
  TableHandle t = ORBIS_NO_TABLE;
  Check(GOrbis_OpenTable(path, 2, &t) == STATUS_OK, "open result");
  std::string name;
  Check(GLangm_FormatTextIn(GBLD_TEXT_FREQUENCY_FIELD, 0, &name) == STATUS_OK, "frequency name");
  std::int32_t field = 0, items = 0;
  Check(GOrbis_FindFieldByName(t, 0, name, &field) == STATUS_OK, "frequency field");
  Check(GOrbis_GetItemCount(t, 0, &items) == STATUS_OK, "items");
  std::vector<std::int32_t> out;
  for (std::int32_t i = 0; i < items; ++i) {
    std::string text;
    Check(GOrbis_GetItemTextField(t, 0, field, i, &text, 32) == STATUS_OK ||
              GOrbis_GetFieldTextCurrentLanguage(t, 0, field, i, &text, 32) == STATUS_OK,
          "count");
    out.push_back(std::stoi(text));
  }
  Check(GOrbis_CloseTable(&t) == STATUS_OK, "close result");
  return out;
}

void Verify() {
  static bool done = false;
  if (done) return;
  done = true;
  const std::string a = OutPath("verify_a"), b = OutPath("verify_b");
  Remove(a);
  Remove(b);
  RunRecode(a);
  RunPlain(b, false);
  // The recode's items are the areas 1, 2, 3 in that order: the same codes as the plain map.
  Check(ReadCodes(a) == ReadCodes(b), "recoded codes");
  Check(Frequencies(a) == PlainRecode(b), "recoded counts");
  Remove(a);
  Remove(b);
  RunReband(a);
  RunPlain(b, true);
  Check(ReadCodes(a) == ReadCodes(b), "banded codes");
  Check(Frequencies(a) == PlainBand(b), "banded counts");
  Remove(a);
  Remove(b);
}

template <class F>
void Timed(benchmark::State& state, const char* name, F run) {
  Verify();
  const std::string out = OutPath(name);
  for (auto _ : state) {
    state.PauseTiming();
    Remove(out);
    state.ResumeTiming();
    run(out);
  }
  Remove(out);
  state.SetItemsProcessed(state.iterations() * kRecords);
}

void Recode_Region(benchmark::State& state) { Timed(state, "bench_recode", RunRecode); }
void Reband_Income(benchmark::State& state) { Timed(state, "bench_reband", RunReband); }
void Engine_RecodeRegion(benchmark::State& state) {
  Timed(state, "bench_plain_recode", [](const std::string& out) { RunPlain(out, false); });
}
void Engine_BandIncome(benchmark::State& state) {
  Timed(state, "bench_plain_band", [](const std::string& out) { RunPlain(out, true); });
}

void Plain_RecodeRegion(benchmark::State& state) {
  Timed(state, "bench_plain_recode", [](const std::string& out) { (void)PlainRecode(out); });
}
void Plain_BandIncome(benchmark::State& state) {
  Timed(state, "bench_plain_band", [](const std::string& out) { (void)PlainBand(out); });
}

BENCHMARK(Recode_Region)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Plain_RecodeRegion)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Engine_RecodeRegion)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Reband_Income)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Plain_BandIncome)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Engine_BandIncome)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
