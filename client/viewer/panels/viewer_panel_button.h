// The user button of a layout (display type 20): outside edit mode a click runs the macro bound to the
// button; in edit mode the first click selects it and a second click, without moving, lets the operator
// choose the macro. It shows its caption as a plain label (type 0), a push button (type 1) or a two-line
// caption with sub-caption (type 2). Caption, sub-caption and colour changed at run time (layout manager,
// client macro actions) are kept in the panel state cache, so a rebuilt button shows them again; the ini gets
// them only when the layout is saved.
//
// UI thread only.
#pragma once

#include "client/viewer/panels/viewer_panel.h"

#include <QColor>
#include <QFont>
#include <QString>

#include <functional>
#include <string>

class Ui_foViewerPanelButton;

class TfoViewerPanelButton : public TfoViewerPanel {
    Q_OBJECT

public:
    explicit TfoViewerPanelButton(QWidget* parent = nullptr);
    ~TfoViewerPanelButton() override;

    void loadTag(const kova::TIniFile& ini, const std::string& section, int index) override;
    // Reads the base keys, then the "UserButton..." keys; a missing "UserButtonMacroUid" is looked up by the
    // panel name and written into the same ini at once.
    void loadFromIni(kova::TIniFile& ini, const std::string& section, int index) override;
    void saveToIni(kova::TIniFile& ini, const std::string& section, int index) const override;
    int getPanelType() const override { return 20; }
    // The base's, then the other button's caption, sub-caption, alignment, type, font and colour (not its
    // macro).
    void assignFrom(const TfoViewerPanel& other) override;
    // An unnamed caption shows the panel name.
    void setName(const std::string& value) override;
    void setEditMode(bool on) override;

    // Each but setSubCaption and setMacroUid applies the style, which stores the cache record unless the
    // button is restoring.
    void setCaption(const std::string& text);
    void setSubCaption(const QString& text);
    // 0 label, 1 push button, 2 caption with sub-caption; other values hide all three.
    void setButtonType(int value);
    // 0 left, 1 right, other values centred.
    void setAlignment(int value);
    void setButtonFont(const QFont& value);
    void setFontColor(const QColor& value);
    // "rrggbb", as client macro actions give it.
    void setFontColorText(const std::string& text);
    void setMacroUid(const QString& value);

    int alignment = 2;
    int buttonType = 1;
    bool dragged = false;
    bool wasSelected = false;
    std::string caption;
    QString macroUid;
    QString subCaption;
    QFont font;
    QColor fontColor{0xcc, 0xcc, 0xcc};
    bool restoring = false;

    std::function<QString(const std::string& buttonName)> macroUidForName;
    std::function<QString(const std::string& buttonName, const QString& currentUid)> chooseMacro;
    std::function<void(const std::string& buttonName)> runMacro;

public slots:
    // The mouse of "laLabel" and "pbPushButton" handed to the panel. (Named apart from the panel's own
    // mouseDown, mouseMove and mouseUp signals, which they would hide.)
    void childMouseDown(Qt::MouseButton button, int x, int y);
    // The label's move (no buttons held) and the push button's.
    void childMouseMove(Qt::MouseButton button, int x, int y);
    void childMouseMove(Qt::MouseButton button, Qt::MouseButtons buttons, int x, int y);
    void childMouseUp(Qt::MouseButton button, int x, int y);
    void on_pbPushButton_clicked();
    void on_laLabel_clicked();
    void on_laScaledLabel_clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyStyle();
    void storeCacheRecord();
    void showScaledText();
    void clickedChild();
    QWidget* visibleChild() const;

    Ui_foViewerPanelButton* buttonUi = nullptr;  // Owned.
};
