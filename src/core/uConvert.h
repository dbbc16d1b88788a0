#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Number and text conversions shared by the whole program. Texts are UTF-8 byte strings;
// positions are 1-based byte positions and a search that finds nothing returns 0.
// Conversions never throw: they report failure through their ok flag.
// A number text may use "." or "," as decimal separator whatever the locale.

// The decimal separator of QLocale() (the default locale), read at every call.
char LocaleSeparator();

int32_t StrToIntCheck(std::string_view text, bool &ok);
int32_t StrToIntSafe(std::string_view text, bool &ok);
double StrToFloatCheck(std::string_view text, bool &ok);
std::string FloatToStrCheck(double value, bool &ok);
bool StrToBoolCheck(std::string_view text, bool &ok);
std::string BoolToText(bool value);
std::string ColorToHexText(int32_t color);
std::string FormatDecimals(std::string_view text, int decimals, bool fixed);
std::string ZeroText(int n);

int PosInRange(std::string_view text, std::string_view sub, int from, int to);
int PosFrom(std::string_view text, std::string_view sub, int from);
int PosOfAnyInRange(std::string_view text, std::string_view chars, int from, int to);
int PosOfAnyFrom(std::string_view text, std::string_view chars, int from);
int PosOfAny(std::string_view text, std::string_view chars);
int PosNotInSetInRange(std::string_view text, std::string_view chars, int from, int to);
int PosNotInSetFrom(std::string_view text, std::string_view chars, int from);
int PosNotInSet(std::string_view text, std::string_view chars);
int SkipBlanksInRange(std::string_view text, int from, int to);
int SkipBlanks(std::string_view text, int from);
int LastNonBlankInRange(std::string_view text, int low, int from);
int LastNonBlank(std::string_view text, int low);
bool HasAtInRange(std::string_view text, std::string_view sub, int pos, int to);
bool HasAt(std::string_view text, std::string_view sub, int pos);
std::string CopyRange(std::string_view text, int from, int to);
std::string CopyFrom(std::string_view text, int from);

// The first maxBytes bytes of a UTF-8 text, never ending inside a multi-byte character.
std::string CutUtf8(std::string_view text, std::size_t maxBytes);
