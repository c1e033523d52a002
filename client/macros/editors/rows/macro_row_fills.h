// What the macro editor rows share when they fill their lists: the popup that fits the widest entry, the
// count of fills a row keeps per list, and the swatch icons of colour entries. UI thread only.
#pragma once

#include <QColor>
#include <QIcon>

#include <map>
#include <string>

class QComboBox;

// The list's popup gets as minimum width the widest item text's bounding width in the list's font plus
// 20 pixels. A text measured before in the same font is not measured again.
void comboPopupWidth(QComboBox* combo);

// A 16 by 16 pixel swatch filled with the colour.
QIcon colorSwatch(const QColor& color);

// How often each list of a row was rebuilt, by object name; tests read which lists an update refilled.
class MacroRowFillCounts {
public:
    void count(const QComboBox* combo);
    int of(const std::string& objectName) const;

private:
    std::map<std::string, int> counts_;
};
