#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Number and text conversions shared by the whole program. Texts are UTF-8 byte strings;
// positions are 1-based byte positions and a search that finds nothing returns 0.
// Conversions never throw: they report failure through their ok flag.
// A number text may use "." or "," as decimal separator whatever the locale.

// The decimal separator of QLocale() (the default locale), read at every call.
char localeSeparator();

int32_t stringToIntCheck(std::string_view text, bool &ok);
int32_t stringToIntSafe(std::string_view text, bool &ok);
double stringToFloatCheck(std::string_view text, bool &ok);
std::string floatToStringCheck(double value, bool &ok);
bool stringToBoolCheck(std::string_view text, bool &ok);
std::string boolToText(bool value);
std::string colorToHexText(int32_t color);
std::string formatDecimals(std::string_view text, int decimals, bool fixed);
std::string zeroText(int n);

int positionInRange(std::string_view text, std::string_view sub, int from, int to);
int positionFrom(std::string_view text, std::string_view sub, int from);
int positionOfAnyInRange(std::string_view text, std::string_view chars, int from, int to);
int positionOfAnyFrom(std::string_view text, std::string_view chars, int from);
int positionOfAny(std::string_view text, std::string_view chars);
int positionNotInSetInRange(std::string_view text, std::string_view chars, int from, int to);
int positionNotInSetFrom(std::string_view text, std::string_view chars, int from);
int positionNotInSet(std::string_view text, std::string_view chars);
int skipBlanksInRange(std::string_view text, int from, int to);
int skipBlanks(std::string_view text, int from);
int lastNonBlankInRange(std::string_view text, int low, int from);
int lastNonBlank(std::string_view text, int low);
bool hasAtInRange(std::string_view text, std::string_view sub, int pos, int to);
bool hasAt(std::string_view text, std::string_view sub, int pos);
std::string copyRange(std::string_view text, int from, int to);
std::string copyFrom(std::string_view text, int from);

// The first maxBytes bytes of a UTF-8 text, never ending inside a multi-byte character.
std::string cutUtf8(std::string_view text, std::size_t maxBytes);
