// The providers of cell information (Derived/cellinfo.h) and their factory: the built-in dialog
// (template 7910) and the plug-in library, which this program never loads.
#pragma once

#include <memory>
#include <string>

#include "Derived/cellinfo.h"
#include "Dialog/dialog.h"

class GMarvixView;

inline constexpr int GCMD_CELL_INFO = 31511;

// The dialog box of the built-in provider: one line per dimension, its name (controls 7911 up)
// and its current item's text (7921 up).
class GCellInfoDialogBox : public GDialog {
 public:
  GCellInfoDialogBox(const CellInfoRows* rows, wxWindow* parent);
  static GCellInfoDialogBox* Current();
  std::string Dump() const;

 protected:
  [[nodiscard]] Status InitStep(bool* focusSet) override;
  [[nodiscard]] Status OkStep(bool* close) override;

 private:
  const CellInfoRows* rows_;
};

class GCellInfoDialog : public CellInfoProvider {
 public:
  explicit GCellInfoDialog(wxWindow* parent) : parent_(parent) {}
  [[nodiscard]] Status Run() override;
  [[nodiscard]] Status SetDimensionItem(const std::string& name, const std::string& code,
                                        const std::string& text) override;
  const CellInfoRows& Rows() const { return rows_; }

 private:
  wxWindow* parent_;
  CellInfoRows rows_;
};

// The plug-in provider named by the CellInfo setting. No library is ever loaded here: loading
// gives 5000 with text 7940 (formatted with the path) as the pending message, and every operation
// without a loaded library answers 7940.
class GCellInfoLibrary : public CellInfoProvider {
 public:
  [[nodiscard]] Status Run() override;
  [[nodiscard]] Status LoadCellInfoPlugin(const std::string& path);
  [[nodiscard]] virtual Status SetUserData(const std::string& data);
};

// A new provider: the built-in dialog when builtInOnly, else the plug-in named by the CellInfo
// setting when it is present. On failure *out is left unchanged.
[[nodiscard]] Status GCifact_CreateCellInfoProvider(std::unique_ptr<CellInfoProvider>* out, bool builtInOnly,
                                                    wxWindow* parent);
// Command 31511 of the table view.
[[nodiscard]] Status GMarvix_CellInformation(GMarvixView* view);
