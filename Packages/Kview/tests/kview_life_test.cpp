#include <gtest/gtest.h>

#include "Kview/kview.h"

TEST(ViewModelLife, Placeholder) { GViewModel vm; }
