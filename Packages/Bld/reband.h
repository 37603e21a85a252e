// The reband transform: a new coded field of an extract made from a numeric field by sorting each
// record's value into one of a table of bands; a band's label is the code its values get, and
// bands that share a label make one item. Each item's band field holds the interval text of its
// bands and serves as its label; a source with missing values gets a missing-values item (code:
// one above the largest numeric label, "[-]" as its band text).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Bld/recbld.h"
#include "Log/status.h"
#include "band.h"
#include "bndtbl.h"

inline constexpr TextId GBLD_TEXT_BAND_FIELD{8295};
inline constexpr TextId GBLD_TEXT_REBAND_HEADING{747};

// Each record's value mapped to the item of its band (the band's value, set by the builder); a
// missing value to the missing-values item.
class BandCodeStream : public CountingCodeStream {
 public:
  void Prepare(TableHandle source, BandTable<Band>* bands) {
    source_ = source;
    bands_ = bands;
    // Each number is looked up among the bands: the codes of the first pass are kept.
    KeepBlockCodes();
  }
  void SetMissingItem(std::int32_t item) {
    missingItem_ = item;
    hasMissingItem_ = true;
  }

 protected:
  Status ReadCode(std::int32_t* code, bool* found) override;
  Status RewindSource(bool* empty) override;
  // The numbers are read a block at a time and each mapped as ReadCode maps it.
  Status ReadCodes(std::int32_t* codes, std::int32_t count, std::int32_t* read) override;

 private:
  // The bands' bounds and items in the table's order, read once per pass: a value is looked up by
  // halving, as the table's own search does, without walking its list or copying its bands; when
  // the bands are evenly spaced, its band is first computed directly.
  struct Slot {
    std::int32_t lowerKind = BAND_NONE;
    std::int32_t upperKind = BAND_NONE;
    double lower = 0;
    double upper = 0;
    std::int32_t item = 0;
  };
  Status LoadSlots();
  void PlanDirect();
  static bool AboveLower(const Slot& s, double value);
  static bool BelowUpper(const Slot& s, double value);
  bool Lookup(double value, std::int32_t* item) const;
  // The code of one number read from the source.
  Status CodeOf(double value, bool missing, std::int32_t* code);

  bool hasMissingItem_ = false;
  TableHandle source_ = ORBIS_NO_TABLE;
  std::int32_t missingItem_ = 0;
  BandTable<Band>* bands_ = nullptr;
  std::vector<Slot> slots_;
  // Evenly spaced bands: the band of a value is guessed from the first inner edge and the step.
  bool direct_ = false;
  double firstEdge_ = 0;
  double edgeStep_ = 0;
  double inverseStep_ = 0;
  // Records of the source not read yet, and a block of numbers with their missing flags.
  ExtractBlocks records_;
  std::vector<double> values_;
  std::vector<std::uint8_t> below_;
};

class RebandFieldBuilder : public RecodeBuilder {
 public:
  void Prepare(TableHandle source, BandTable<Band>* bands) {
    source_ = source;
    bands_ = bands;
    codes_.Prepare(source, bands);
  }
  [[nodiscard]] Status Run(TableHandle source, ExtractNumberStream* numbers, const std::string& path,
                           const std::string& fieldName, std::int32_t formatFlag) {
    return Build(source, &codes_, numbers, path, fieldName, formatFlag);
  }

 protected:
  Status CreateItems(TableHandle newTable, std::int32_t* itemCount) override;
  Status AddMissingItem(TableHandle newTable, std::int32_t* itemCount) override;
  Status PrepareOutput(TableHandle newTable) override;
  Status Describe(TableHandle newTable) override;

  TableHandle source_ = ORBIS_NO_TABLE;
  std::int32_t largestLabel_ = INT32_MIN;
  std::int32_t bandField_ = 0;
  BandTable<Band>* bands_ = nullptr;
  BandCodeStream codes_;
};

// The reband of the open numeric source field data file into a new field data file at outPath;
// mode 2 keeps the values. 5008 without bands; 5645 when the source is no extract; 5000 for a
// value that no band holds. On failure the new file is gone.
[[nodiscard]] Status GBld_RebandTable(GJobStatusBase* job, TableHandle source, const std::string& outPath,
                                      const std::string& fieldName, std::int32_t formatFlag, int mode,
                                      BandTable<Band>* bands);
