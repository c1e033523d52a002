// Colours stored as text or packed integers (on-screen messages, OSD styles, map items, macro actions):
// 0xRRGGBB, red in bits 16-23. Only red, green and blue travel: alpha is dropped when writing and every
// colour read is opaque.
#pragma once

#include <QColor>

#include <string>

// Reads a hexadecimal number from the start of the text as a stream extraction into a signed 32-bit integer
// does: leading white space and a sign allowed, an optional "0x", reading stops at the first other
// character, a value beyond the range saturates (above 2147483647 reads as 2147483647). The colour comes from
// the low 24 bits; a text without a leading number (also "#ff0000" or "") gives black.
QColor colorFromHexString(const std::string& text);
// Lower-case hexadecimal without prefix or leading zeros: red "ff0000", blue "ff", black "0".
std::string colorToHexString(const QColor& color);
int colorToInt(const QColor& color);
// An opaque colour from the low 24 bits.
QColor colorFromInt(int value);
