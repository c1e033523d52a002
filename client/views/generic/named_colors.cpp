#include "client/views/generic/named_colors.h"

const std::map<std::string, QColor>& namedColors()
{
    // A function-local table rather than a global, so no other unit's static initialiser can see it
    // half built.
    static const std::map<std::string, QColor> colors = {
        {"Aqua", QColor(0, 255, 255)},
        {"Black", QColor(0, 0, 0)},
        {"Blue", QColor(0, 0, 255)},
        {"Cream", QColor(255, 251, 240)},
        {"Dark grey", QColor(169, 169, 169)},
        {"Fuchsia", QColor(255, 0, 255)},
        {"Gray", QColor(128, 128, 128)},
        {"Green", QColor(0, 128, 0)},
        {"Light gray", QColor(211, 211, 211)},
        {"Lime", QColor(0, 255, 0)},
        {"Maroon", QColor(128, 0, 0)},
        {"Medium gray", QColor(160, 160, 164)},
        {"Money green", QColor(192, 220, 192)},
        {"Navy", QColor(0, 0, 128)},
        {"Olive", QColor(128, 128, 0)},
        {"Purple", QColor(128, 0, 128)},
        {"Red", QColor(255, 0, 0)},
        {"Silver", QColor(192, 192, 192)},
        {"Sky blue", QColor(166, 202, 240)},
        {"Teal", QColor(0, 128, 128)},
        {"White", QColor(255, 255, 255)},
        {"Yellow", QColor(255, 255, 0)},
    };
    return colors;
}
