// Constants of the client that code of several areas compares with or joins into paths. They never
// change, so any thread may read them.
#pragma once

#include <QString>

// Identifiers of the search tabs: each tab view bears its identifier as its object name, and the search
// layout controller finds a tab's controller by comparing the name with these, byte for byte.
inline constexpr char kSearchTabPlates[] = "KovaSearchPlavik";
inline constexpr char kSearchTabEvents[] = "KovaSearchEvents";
inline constexpr char kSearchTabIntercom[] = "KovaSearchIntercom";
inline constexpr char kSearchTabMotion[] = "Motion";  // the one without the prefix
inline constexpr char kSearchTabPos[] = "KovaSearchPos";
inline constexpr char kSearchTabVca[] = "KovaSearchVca";

// The uid that the macro lists report when no macro is selected; compared case-sensitively.
inline QString noSelectionMarker()
{
    return QStringLiteral("-");
}
