// The colours a user picks by name wherever a form offers a colour list (the colour combo box of the
// on-screen-message and OSD-style editors): 22 opaque RGB colours keyed by their English names, which are
// also the texts translated for display (context "Color"). The map keeps the names in byte order, the
// order users see ("Light gray" before "Lime"); names are case-sensitive ("Dark grey" beside "Gray").
//
//   const QColor silver = namedColors().at("Silver");
//
// Built on first use and never changed afterwards; read on the UI thread.
#pragma once

#include <QColor>

#include <map>
#include <string>

const std::map<std::string, QColor>& namedColors();
