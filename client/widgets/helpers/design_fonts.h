// The faces the screens were designed with ("Tahoma", "Avenir Book", "MS Shell Dlg 2"...), mapped to
// installed faces of like widths, so that a form's labels and columns keep the room their texts need.
//
// The mapping is one table, the fontconfig file compiled into this library (":/design/vexor-fonts.conf",
// resources/fonts/vexor-fonts.conf): its aliases are loaded into the process's fontconfig configuration, and
// each alias also becomes a Qt font substitution, since Qt looks faces up by their first family name and
// fontconfig gives a condensed face the name of its whole family. Wine's Tahoma faces, in a folder that
// fontconfig does not scan, are loaded as application fonts.
//
//   QApplication app(argc, argv);
//   vexor::ui::installDesignFonts();   // before the first window is built
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace vexor::ui {

struct DesignFontAlias {
    QString family;  // as a form or the style sheet names it
    QStringList faces;  // the installed faces that stand in, the first that is installed wins
};

// The aliases of a fontconfig text (its <alias> elements with their <prefer> families); empty for a text that
// is not such a file.
std::vector<DesignFontAlias> designFontAliases(const QString& fontconfigText);
// The aliases of the shipped table.
std::vector<DesignFontAlias> designFontAliases();

// Loads the Wine Tahoma faces and the table (fontconfig and Qt), and makes the forms' default face, "MS Shell
// Dlg 2" (Tahoma) at 8 points, the application's font. Needs the QGuiApplication; safe to call more than once. False when the table could not be read; a missing face only leaves its alias to the next
// face of its list.
bool installDesignFonts();

}  // namespace vexor::ui
