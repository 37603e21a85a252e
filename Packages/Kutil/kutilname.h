// The names the builder's dialogs propose for a new field: whole names that fit the room a field
// name has, made free among the definition's fields. A text too long for the room is cut at a word
// where that keeps most of it, never in a way that leaves half a bracket or a trailing comma.
// (The texts of the method descriptions have no brackets: a cut that ends in ")" would close
// nothing.)
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "Lang/lang.h"
#include "Log/status.h"
#include "Method/method.h"

class GBuildDefinition;

// Room of a proposed method field name, and of the stem of a transformed field's name (a "_%u"
// number follows it).
inline constexpr std::size_t GKUTIL_METHOD_NAME_ROOM = 15;
inline constexpr std::size_t GKUTIL_NAME_STEM_ROOM = 13;

// The text when it fits the room. Else, when its first room characters leave a "(" open, the
// first room - 1 and ")" (a bracketed description is cut so); otherwise its first room characters,
// cut back to the last blank when that keeps at least two thirds of the room, without the blanks
// and punctuation (",;:-/") left at the end. Never a ")" that closes nothing.
std::string GKutil_FitFieldName(std::string_view text, std::size_t room);

// The name proposed for the method field of code on the argument: the user field with that
// method on the argument when there is one; else the first of these that fits 15 characters: the
// method's description of the argument ("Sum of INCOME"), the method's name and the argument
// ("Minimum INCOME"), the latter fitted (GKutil_FitFieldName). A name that an entry of the
// definition has already gets its next-to-last character replaced by "A", "B", ... (5000 after 26
// tries).
[[nodiscard]] Status GKutil_ProposeMethodFieldName(const GBuildDefinition& definition, MethodCode code,
                                                   LanguageNumber language, const std::string& argument,
                                                   std::string* out);

// The name proposed for a field made from a source field (recode, bands): the field's name text
// when it fits 13 characters, else its stored name (fitted to 13), followed by "_1", "_2", ...:
// the first that no source field's stored name equals without regard to case; empty when the 99
// numbers are taken. So "Income, yearly" stored as INCOME proposes "INCOME_1", never a cut label.
[[nodiscard]] Status GKutil_ProposeNewFieldName(const GBuildDefinition& definition, const std::string& nameText,
                                                const std::string& storedName, std::string* out);
