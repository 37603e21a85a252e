// Private to the preferences package and its tests.
#pragma once

#include "Prefs/prod.h"

// The program's instance: the section of the running edition, from start-up to exit.
GProductSettings& GProd_ProgramSettings();
