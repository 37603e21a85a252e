// The windows of the constraint dialogs (templates 7210 and 7211) as the runner the program gives
// Qrydlg/qrydlg.h at start-up.
#pragma once

class GQueryDialogRunner;

// The program's runner; it lives as long as the program.
GQueryDialogRunner* GQrydlg_WxRunner();
