// The client's two combo boxes.
//
// ColorCombobox lists the named colours (namedColors()) with a 16 x 16 swatch each, after a first entry
// "Custom color" that stands for one colour chosen freely: the on-screen-message, OSD-style and font-style
// editors open a colour dialog when the user activates entry 0 and hand the result back with setColor.
//
//   ColorCombobox colors;
//   colors.setColor(QColor(255, 0, 0));   // selects "Red"
//   colors.setColor(QColor(1, 2, 3));     // not in the table: entry 0, its swatch now that colour
//
// ComboBox announces the opening and closing of its popup (before and after each, in that order around
// Qt's own handling) and leaves Return to an open completer popup, so choosing a completion does not also
// act on the combo box.
//
// UI thread only.
#pragma once

#include <QColor>
#include <QComboBox>

#include <string>
#include <vector>

class ColorCombobox : public QComboBox {
    Q_OBJECT

public:
    explicit ColorCombobox(QWidget* parent = nullptr);
    ~ColorCombobox() override;

    // The colour of the current entry: the table's colour of a named entry, the custom colour (invalid
    // until set) for entry 0 or no entry.
    QColor color() const;
    QColor currentColor() const;
    // Selects the named entry of the first table colour equal to the argument (same colour model and components);
    // any other colour becomes the custom colour, shown in entry 0's swatch, and entry 0 becomes current.
    void setColor(const QColor& color);

private:
    QColor customColor_;
    // The table name of entry i + 1. The entry texts are translations of these names, so lookups go by
    // entry rather than by text and still work when a translation for "Color" is installed.
    std::vector<std::string> entryNames_;
};

class ComboBox : public QComboBox {
    Q_OBJECT

public:
    explicit ComboBox(QWidget* parent = nullptr);
    ~ComboBox() override;

    void showPopup() override;
    void hidePopup() override;
    // True between showPopup and hidePopup.
    bool popupShown() const { return popupShown_; }

signals:
    void beforeShowPopup();
    void afterShowPopup();
    void beforeHidePopup();
    void afterHidePopup();

protected:
    // Return while a completer's popup is visible is ignored here (the completer takes it); the keypad's
    // Enter is not treated specially.
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool popupShown_ = false;
};
