// Item fields of a table's dimensions: the fields themselves, their attributes, the values every
// item carries in them, the item order that "_Sort" gives and the per-item decimals.
//
// Fields. Every dimension has field 0, the key field: the item codes of a code or geographic
// dimension, the item dates of a time-series dimension. Further fields hold labels (text), short
// and long integers, doubles and yes/no values (boolean). Outside the engine a field is named by
// its user field number, which skips the engine's own fields ("_Decimals", "_Description",
// "_Frequency", "_Hidden", "_MapIndex", "_Sort" and the names beginning with "_ItemNotes"); field
// 0 is always user field 0. Deleting a field renumbers the fields after it.
//
// Every call takes the handle of an open table, then the dimension; a field argument is a user
// field number, an item argument an item slot of the dimension. Entry checks: a bad handle 5000,
// a bad dimension 5634, a bad field 5611, an item outside the dimension's slots or not in use
// 5600. Every call that changes the table fails with 5593 when it is open read-only or locked, and
// then changes nothing (the decimals setters, which succeed without doing anything there, aside).
//
// Limits. A field name has 1 to 16 characters (5595 above); a text value at most 254 (5595); a
// code at most 16 (5595) and the code rules (5604). A text too long for the size a getter is given
// is cut where the call says so and refused with 5616 where it says so; nothing is ever written
// past what the caller allowed.
//
// Texts are std::string of Windows-1252 bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Lang/lang.h"
#include "Log/status.h"
#include "collect.h"
#include "Log/handles.h"

// The time-series settings of a view (the view model's object). The field calls take one where a
// time-series dimension may be shown at another periodicity.
class GTsCalc;

// --- Statuses of the field calls -----------------------------------------------------------
inline constexpr Status ORBIS_NO_SUCH_FIELD = 5617;      // no field has the name
inline constexpr Status ORBIS_FIELD_NAME_IN_USE = 5623;  // another field has the name
inline constexpr Status ORBIS_BAD_FIELD_TYPE = 5624;     // a type outside the type table, or the wrong type
inline constexpr Status ORBIS_KEY_FIELD = 5626;          // field 0 cannot be deleted
// Text of the pending message of 5665, naming the text that is not a number.
inline constexpr TextId ORBIS_TEXT_BAD_NUMBER{5588};
// Texts of a boolean value ("Yes" and "No" when the texts cannot be had).
inline constexpr TextId ORBIS_TEXT_TRUE{5830};
inline constexpr TextId ORBIS_TEXT_FALSE{5829};

// Longest field name and longest text value.
inline constexpr std::int32_t ORBIS_FIELD_NAME_MAX = 16;
inline constexpr std::int32_t ORBIS_TEXT_VALUE_MAX = 254;

// --- Fields ------------------------------------------------------------------------------------

// The number of user fields, field 0 included.
[[nodiscard]] Status GOrbis_GetFieldCount(TableHandle handle, std::int32_t dimension, std::int32_t* count);
// The user field with exactly this name (letter case counts). 5617 when none; 5615 when the name is
// a field of the engine's own.
[[nodiscard]] Status GOrbis_FindFieldByName(TableHandle handle, std::int32_t dimension, std::string_view name,
                                            std::int32_t* field);
// Whether any field, the engine's own included, has exactly this name.
[[nodiscard]] Status GOrbis_HasField(TableHandle handle, std::int32_t dimension, std::string_view name, bool* has);
// The field's name. size counts characters: 5616, with *out untouched, when the name is longer.
[[nodiscard]] Status GOrbis_GetFieldName(TableHandle handle, std::int32_t dimension, std::int32_t field,
                                         std::string* out, std::int32_t size);
// 5623 when another field has the name (the field's own name is accepted); 5595 above 16
// characters; an empty name or one holding a zero byte 5000.
[[nodiscard]] Status GOrbis_RenameField(TableHandle handle, std::int32_t dimension, std::int32_t field,
                                        std::string_view name);
// The field type: ORBIS_FIELD_TEXT, _SHORT, _LONG, _DOUBLE, _BOOLEAN, _CODE or _DATE.
[[nodiscard]] Status GOrbis_GetFieldType(TableHandle handle, std::int32_t dimension, std::int32_t field,
                                         std::int32_t* type);
// Adds a field of type text, short, long, double or boolean (5624 for another type), tied to no
// language, with every item's value empty (zero, false, empty text). A new field is a label field,
// not hidden, not the band field, with its type's default width. 5623 when the name is in use,
// 5595 above 16 characters. Gives the new field's user field number.
[[nodiscard]] Status GOrbis_AddField(TableHandle handle, std::int32_t dimension, std::string_view name,
                                     std::int32_t type, std::int32_t* field);
// Deletes the field and its values; the fields after it move down one number. 5626 for field 0.
[[nodiscard]] Status GOrbis_DeleteField(TableHandle handle, std::int32_t dimension, std::int32_t field);

// --- Field attributes (kept for the views; the engine only stores them) -------------------------

// Whether the field may serve for item labels.
[[nodiscard]] Status GOrbis_IsFieldLabel(TableHandle handle, std::int32_t dimension, std::int32_t field, bool* flag);
[[nodiscard]] Status GOrbis_SetFieldLabel(TableHandle handle, std::int32_t dimension, std::int32_t field, bool flag);
// Whether the field is kept out of displays.
[[nodiscard]] Status GOrbis_IsFieldHidden(TableHandle handle, std::int32_t dimension, std::int32_t field, bool* flag);
[[nodiscard]] Status GOrbis_SetFieldHidden(TableHandle handle, std::int32_t dimension, std::int32_t field, bool flag);
// The dimension's band field: found false when no field carries the mark; 5000 when more than one
// does (a damaged table).
[[nodiscard]] Status GOrbis_GetBandField(TableHandle handle, std::int32_t dimension, std::int32_t* field,
                                         bool* found);
// With flag true the field becomes the band field and no other field is; with false only this
// field loses the mark.
[[nodiscard]] Status GOrbis_SetBandField(TableHandle handle, std::int32_t dimension, std::int32_t field, bool flag);
// The alignment of the field's values in displays (1 numbers and dates, 2 texts, codes and
// booleans when made); 0 to 255, 5000 otherwise.
[[nodiscard]] Status GOrbis_GetFieldAlignment(TableHandle handle, std::int32_t dimension, std::int32_t field,
                                              std::int32_t* alignment);
[[nodiscard]] Status GOrbis_SetFieldAlignment(TableHandle handle, std::int32_t dimension, std::int32_t field,
                                              std::int32_t alignment);
// The column width for displays: the stored width, or the type's default (200 text, 50 boolean,
// 80 the others) while none is stored. A width is 0 (the default) to 65,535; 5000 otherwise.
[[nodiscard]] Status GOrbis_GetFieldWidth(TableHandle handle, std::int32_t dimension, std::int32_t field,
                                          std::int32_t* width);
[[nodiscard]] Status GOrbis_SetFieldWidth(TableHandle handle, std::int32_t dimension, std::int32_t field,
                                          std::int32_t width);
// The language the field belongs to (0 none). Setting: 5603 for a language the table does not
// list; 5000 for field 0 with a language. Tying a field to a language stops it serving as another
// language's label field.
[[nodiscard]] Status GOrbis_GetFieldLanguage(TableHandle handle, std::int32_t dimension, std::int32_t field,
                                             LanguageNumber* language);
[[nodiscard]] Status GOrbis_SetFieldLanguage(TableHandle handle, std::int32_t dimension, std::int32_t field,
                                             LanguageNumber language);

// --- Values --------------------------------------------------------------------------------------

// The item's value as text, at most size - 1 characters: a text cut to fit; a short or long
// integer in decimal; a double with six decimals ("0.500000"); a boolean as the texts 5830 and
// 5829 of the language; a code as stored; a date as its period label in the language. A number
// that does not fit gives 5616; a label that does not fit 5000. When settings show the dimension's
// time series at another periodicity, item is a period of that view and every field reads as
// the period's label (5600 past the periods).
[[nodiscard]] Status GOrbis_GetItemFieldText(TableHandle handle, const GTsCalc* settings, LanguageNumber language,
                                             std::int32_t dimension, std::int32_t field, std::int32_t item,
                                             std::string* out, std::int32_t size);
// The texts of the field for the items first to first + count - 1 (cut at the dimension's item
// slots), each as GOrbis_GetItemFieldText gives it, every block read once: a whole block costs
// little more than one of its items. An item not in use gets none. 5000 for a time-series
// dimension (its items may be periods of a view: read them one by one); one item that cannot be
// read fails the whole read.
[[nodiscard]] Status GOrbis_GetItemFieldTextRange(TableHandle handle, const GTsCalc* settings,
                                                  LanguageNumber language, std::int32_t dimension,
                                                  std::int32_t field, std::int32_t first, std::int32_t count,
                                                  std::vector<std::optional<std::string>>* out,
                                                  std::int32_t size);
// A number that changes whenever the table may have changed (items, fields and values included),
// or the handle may name another table: who keeps texts read from the table keeps them while the
// number stays the same. It may change more often than that (a change to any table raises it).
[[nodiscard]] Status GOrbis_GetChangeStamp(TableHandle handle, std::uint64_t* stamp);
// The same in the table's current language, without time-series settings; 5000 for a time-series
// dimension.
[[nodiscard]] Status GOrbis_GetFieldTextCurrentLanguage(TableHandle handle, std::int32_t dimension,
                                                        std::int32_t field, std::int32_t item, std::string* out,
                                                        std::int32_t size);
// The raw value of a text field (cut to size - 1 characters) or of field 0 of a code dimension
// (size counts characters: 5616, *out untouched, when the code is longer). 5624 for other types;
// 5000 for an empty code record.
[[nodiscard]] Status GOrbis_GetItemTextField(TableHandle handle, std::int32_t dimension, std::int32_t field,
                                             std::int32_t item, std::string* out, std::int32_t size);
// Stores a value given as text:
// - text: at most 254 characters (5595);
// - short, long, double: a decimal number (blanks around it allowed, an optional sign, digits with
//   an optional decimal point, an optional exponent); short and long take whole numbers in their
//   range ("12.0" is 12, "1e3" is 1000); anything else sets the pending text 5588 naming the text
//   and fails with 5665;
// - boolean: true when the text begins with "y" or "Y", else false;
// - field 0 of a code dimension: the item's new code (5595 above 16 characters, 5604 the code
//   rules, 5612 with the pending text 5592 when another item has the code; its own code is no
//   change);
// - field 0 of a time-series dimension: the item's new date, read in the table's periodicity and
//   current language (the date reader's statuses; 5612 when another item has the date); the
//   table's date range widens to hold it.
[[nodiscard]] Status GOrbis_SetItemFieldText(TableHandle handle, std::int32_t dimension, std::int32_t field,
                                             std::int32_t item, std::string_view text);
// Whether GOrbis_SetItemFieldText would take the text for the field, with its statuses; nothing is
// stored. Another item's code or date is not looked for.
[[nodiscard]] Status GOrbis_CheckItemFieldText(TableHandle handle, std::int32_t dimension, std::int32_t field,
                                               std::string_view text);
// A short field stores the low 16 bits of value, a long field value; 5000 for other types.
[[nodiscard]] Status GOrbis_SetItemFieldInt(TableHandle handle, std::int32_t dimension, std::int32_t field,
                                            std::int32_t item, std::int32_t value);

// Called with each item in use, in ascending slot order, and its value as text (text as stored,
// short and long in decimal, double with six decimals, boolean "1" or "0", a code as stored, a date
// as its period label in the table's current language). Setting *stop ends the walk; a failure
// ends it and is returned.
using OrbisFieldValueVisitor = Status (*)(std::int32_t item, const std::string& text, void* user, bool* stop);
[[nodiscard]] Status GOrbis_ForEachFieldValue(TableHandle handle, std::int32_t dimension, std::int32_t field,
                                              OrbisFieldValueVisitor visitor, void* user, bool* stop);

// --- Item order ----------------------------------------------------------------------------------

// The dimension's items in display order. order: one entry per listed item, an item slot, or
// -1 - slot for an item that is listed but not shown; positions: the indexes into order of the
// shown entries, ascending; count: the number of positions. A time-series dimension shown at
// another periodicity (settings) lists its periods; otherwise the ranks of "_Sort" order the items
// when the field exists (items sharing a rank follow one another in slot order; unranked items come
// last in slot order), else slot order; a time-series item outside the table's date range is
// listed but not shown. settings may be null for other dimensions.
[[nodiscard]] Status GOrbis_GetSortOrder(TableHandle handle, const GTsCalc* settings, std::int32_t dimension,
                                         std::int32_t* count, std::vector<std::int32_t>* positions,
                                         std::vector<std::int32_t>* order);

// --- Decimals per item ---------------------------------------------------------------------------
//
// At most one dimension of a table keeps a number of decimals (0 to 9) per item, in its field
// "_Decimals".

[[nodiscard]] Status GOrbis_HasDecimalsField(TableHandle handle, bool* has);
// The dimension that holds "_Decimals"; found false when none does.
[[nodiscard]] Status GOrbis_FindDecimalsField(TableHandle handle, bool* found, std::int32_t* dimension);
// One entry per item slot: the table's default decimals, and for each item in use the low byte of
// its stored value. 5000 when this dimension does not hold "_Decimals".
[[nodiscard]] Status GOrbis_GetItemDecimals(TableHandle handle, std::int32_t dimension,
                                            Collection<std::uint8_t>* decimals);
// Stores the low byte of decimals for the item. 5000 when this dimension does not hold
// "_Decimals". On a read-only table nothing happens and 0 is returned.
[[nodiscard]] Status GOrbis_SetItemDecimals(TableHandle handle, std::int32_t dimension, std::int32_t item,
                                            std::int32_t decimals);
// Every item in use takes the low byte of its entry (the array holds one per item slot; 5029 when
// it is shorter than an item in use needs). The field moves to this dimension when another holds
// it, and is made when none does. On a read-only table nothing happens and 0 is returned.
[[nodiscard]] Status GOrbis_SetDecimalsFromArray(TableHandle handle, std::int32_t dimension,
                                                 const Collection<std::uint8_t>* decimals);
// Deletes the table's "_Decimals" field when there is one.
[[nodiscard]] Status GOrbis_DeleteDecimalsField(TableHandle handle);
