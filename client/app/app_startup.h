// Pieces of the program's start-up that the entry point runs in order.
#pragma once

#include <QString>

#include <string>

class QApplication;

// The key-file entry ([KeyFile] Value, trimmed) of the options file, read without changing the file (a
// file stored encrypted as a whole is decrypted in memory); "" when the file, the entry or its value is
// missing, meaning the default key file.
std::string readKeyFileEntry(const std::string& optionsFile);

// The application palette with the disabled group's light colour opaque black.
void applyStartupPalette();

// Qt's own messages go to the process-wide logger: debug and info as DEBUG, warnings as WARNING,
// critical as ERROR, fatal as CRITICAL.
void routeQtMessagesToLogger();

// The two application fonts of the resources, and the faces the style sheet names mapped to the faces
// this system has: "Avenir Book" and "Avenir Heavy" to DejaVu Sans, "Tahoma" to the Tahoma face of Wine's
// fonts (DejaVu Sans when that is not installed), "Digital Readout ExpUpright" to DSEG7 Classic
// (fonts-dseg). Failures are ignored.
void loadApplicationFonts();

// The style sheet resource ":kova.css" up to its first zero byte; "" when it is missing.
QString styleSheetText();

// The program's display scan: without a display adapter on the PCI bus Qt Quick renders in software.
void chooseQuickRenderer();
