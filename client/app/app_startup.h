// Pieces of the program's start-up that the entry point runs in order.
#pragma once

#include <QString>

#include <string>

class QApplication;
class QScreen;

// The key-file entry ([KeyFile] Value, trimmed) of the options file, read without changing the file (a
// file stored encrypted as a whole is decrypted in memory); "" when the file, the entry or its value is
// missing, meaning the default key file.
std::string readKeyFileEntry(const std::string& optionsFile);

// Point sizes become pixels at the screen's density: the on-screen-message boxes' sizes at its logical
// dots per inch, and the texts drawn into video frames (a panel's OSD caption, camera names, time stamps) at
// its device pixels' density, since frames are drawn 1:1 in device pixels (twice the logical resolution at a
// scale of 2). Nothing changes without a screen.
void applyScreenDensity(const QScreen* screen);

// The application palette with the disabled group's light colour opaque black.
void applyStartupPalette();

// Qt's own messages go to the process-wide logger: debug and info as DEBUG, warnings as WARNING,
// critical as ERROR, fatal as CRITICAL.
void routeQtMessagesToLogger();

// The two application fonts of the resources, and the faces the forms and the style sheet name mapped to
// installed faces of like widths (vexor::ui::installDesignFonts: "Tahoma" and "MS Shell Dlg 2" to the Tahoma
// face of Wine's fonts, "Avenir Book", "Avenir Heavy" and "Ubuntu" to DejaVu Sans Condensed, "Digital Readout
// ExpUpright" to DSEG7 Classic). A table that cannot be read is logged; a missing face leaves its stand-in.
void loadApplicationFonts();

// The style sheet resource ":kova.css" up to its first zero byte; "" when it is missing.
QString styleSheetText();

// The program's display scan (the PCI devices' folder, as vexor::platform::hasPciDisplayAdapter reads it):
// without a display adapter on the bus Qt Quick renders in software and the widgets' windows are plain raster
// surfaces, which never load OpenGL. Before the first window is made.
void chooseQuickRenderer(const std::string& pciDevicesFolder = "/sys/bus/pci/devices");
