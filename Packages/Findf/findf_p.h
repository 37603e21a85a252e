// Private to the directory search and its tests.
#pragma once

#include <string_view>

// Whether name matches the wildcard pattern: '*' any run of characters, '?' any one character,
// ASCII letters without regard to case; "*.*" matches every name.
bool GFindf_MatchWildcard(std::string_view pattern, std::string_view name);
