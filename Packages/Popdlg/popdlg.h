// The print dialog runner: shows the print dialog of the dialog seam (Langm/dlgseam.h) filled
// from the print options, checks the page range the user typed, makes the device of the chosen
// printer or file and writes the choices back into the options.
//
// Devices are made by the factory the user interface installs (GPopdlg_SetDeviceFactory): a PDF
// file, or a printer of the system. Without a factory, or when the factory has no such printer,
// the runner answers 10070. A device made before a later step fails is freed again; the caller
// owns it only on success. A cancelled dialog (2) changes neither the options nor anything else.
#pragma once

#include <functional>
#include <memory>

#include "Gpctrl/gpctrl.h"
#include "Langm/dlgseam.h"
#include "Langm/fmt.h"
#include "Log/status.h"
#include "Prnopt/prnopt.h"

inline constexpr Status STATUS_POPDLG_NO_PRINTER = 10070;
inline constexpr TextId GPOPDLG_TEXT_FROM_AFTER_TO{10070};
inline constexpr TextId GPOPDLG_TEXT_OUT_OF_LIMITS{10071};
inline constexpr int GPOPDLG_HELP_CONTEXT = 10070;

// Makes the device of a choice; with defaultPrinter set the choice is empty and the system's
// default printer is meant. 10070 when there is no such printer.
using GPrintDeviceFactory =
    std::function<Status(const GPrintChoice& choice, bool defaultPrinter, std::unique_ptr<GPrintJobDevice>* out)>;
GPrintDeviceFactory GPopdlg_SetDeviceFactory(GPrintDeviceFactory factory);
// Makes a device through the installed factory (10070 without one).
[[nodiscard]] Status GPopdlg_MakeDevice(const GPrintChoice& choice, bool defaultPrinter,
                                        std::unique_ptr<GPrintJobDevice>* out);

// The OK check of a typed page range: message 10071 (with the limits) for pages outside them,
// 10070 for a first page after the last; *ok false then.
[[nodiscard]] Status GPopdlg_CheckPageRange(std::uint32_t from, std::uint32_t to, std::uint32_t minPage,
                                            std::uint32_t maxPage, bool* ok);

class GPrintDialogRunner {
 public:
  // 0 with the device in *device; 2 cancelled; 10070 no printer or device.
  [[nodiscard]] Status Run(std::unique_ptr<GPrintJobDevice>* device, GPrintOptions* options, bool defaultPrinter);
};
