// Tool-bar buttons of which one at a time is checked (the live menu, the map item editor, the monitor bar).
//
// QCustomMultiCheckButton has four states, each shown by its own icon file: iconFolder + iconName + suffix +
// iconExtension with the suffixes "" (0 unchecked), "Checked" (1 checked), "MultiChecked" (2 multi-checked)
// and "Checked" (3, hover preview of an unchecked button); the disabled icon has the suffix "Disabled".
// QCustomMultiCheckButtonGroup makes its buttons behave like radio buttons with an optional second checked
// state. DraggablePushButton can also be dragged onto a drop target, carrying "type;uid;name;code".
// UI thread only.
#pragma once

#include <QList>
#include <QPoint>
#include <QPushButton>
#include <QString>
#include <QWidget>

class QCustomMultiCheckButton : public QPushButton {
    Q_OBJECT

public:
    explicit QCustomMultiCheckButton(QWidget* parent = nullptr);

    // Stores the state, sets the state's icon (when iconFolder is set) and the checked flag (state != 0).
    void setState(int state);
    void uncheck();

    int state = 0;
    bool allowMultiCheck = false;  // a press on a checked button moves it to state 2
    bool uncheckOnPress = true;  // without allowMultiCheck, a press on a checked button unchecks it
    bool hoverPreview = true;  // entering an unchecked button shows state 3, leaving it returns to 0
    bool resetOnMouseFocusOut = false;  // losing the focus to a mouse click returns to state 0
    QString iconName;
    QString iconFolder;  // no icon is set while it is empty
    QString iconExtension = QStringLiteral(".png");

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

class QCustomMultiCheckButtonGroup : public QWidget {
    Q_OBJECT

public:
    explicit QCustomMultiCheckButtonGroup(QWidget* parent = nullptr);
    // Lets go of the buttons first: buttons that are the group's children are destroyed after the group's
    // list.
    ~QCustomMultiCheckButtonGroup() override;

    // Adds the button (not owned) with its icon name and flags.
    void addButton(QCustomMultiCheckButton* button, const QString& name, bool allowMultiCheck, bool uncheckOnPress,
                   bool hoverPreview);
    void clear();
    void setIconFolder(const QString& folder);
    void setIconExtension(const QString& extension);
    void uncheckAll();
    // The first button, in adding order, whose state is not 0 (a hover preview counts); null when none.
    QCustomMultiCheckButton* checkedButton() const;
    int checkedState() const;
    QString checkedIconName() const;
    QString checkedObjectName() const;
    // The button at the position; null outside the list.
    QCustomMultiCheckButton* button(int index) const;
    // Every button to state 0, then the buttons with the object name to the state.
    void setButtonState(const QString& objectName, int state);

private slots:
    void buttonPressed();

private:
    QList<QCustomMultiCheckButton*> buttons_;
};

class DraggablePushButton : public QCustomMultiCheckButton {
    Q_OBJECT

public:
    explicit DraggablePushButton(QWidget* parent = nullptr);

    QString dragType;
    QString dragUid;
    QString dragName;
    int dragCode = 0;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    // With the left or right button held beyond the start-drag distance: checks the button and drags it.
    void mouseMoveEvent(QMouseEvent* event) override;

    QPoint pressPos;
};
