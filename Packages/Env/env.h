// Questions about the machine and the process: where the program file is, whether the sockets
// library is present, the process id, how much memory to plan with, the user's regional symbols
// and the value of an environment variable.
//
// The package holds one static environment object for the whole run. GEnv_Init must be called
// first (the application calls it at start-up, the language package once more when it loads);
// every other call answers STATUS_NOT_INITIALISED (5007) before it. GEnv_Init may be called again:
// it keeps the variable map and reads the program path anew.
//
// The regional symbols come from the section [Intl] of the Windows profile: the file win.ini in
// the settings folder (Posix/folders.h), read each time they are asked for. When the file or the
// key is missing, the defaults apply ("." decimal, "," list, "," thousands).
#pragma once

#include <cstdint>
#include <string>

#include "Log/status.h"

inline constexpr Status STATUS_ENV_NO_PROGRAM_PATH = 6990;

[[nodiscard]] Status GEnv_Init();

// The folder of the program file, with its trailing '/'; 6990 when the program path is empty.
[[nodiscard]] Status GEnv_GetProgramFolder(std::string* out);
// Whether the network sockets library is available; always true here.
[[nodiscard]] Status GEnv_HasWinsock(bool* out);
[[nodiscard]] Status GEnv_GetProcessId(int* out);
// The available physical memory, or half of the total when that is more, in bytes (64-bit: a
// machine with more than 4 GB reports it whole).
[[nodiscard]] Status GEnv_GetUsableMemory(std::uint64_t* out);

// [Intl] sDecimal, sList and sThousand. The value must be exactly one character; any other length
// gives 5000 and leaves out unchanged.
[[nodiscard]] Status GEnv_GetDecimalSymbol(char* out);
[[nodiscard]] Status GEnv_GetListSeparator(char* out);
[[nodiscard]] Status GEnv_GetThousandSeparator(char* out);

// The value of an environment variable. found is false, and out left unchanged, when the variable
// is missing or set to the empty value.
[[nodiscard]] Status GEnv_GetVariable(const std::string& name, std::string* out, bool* found);
