// One group of the layout manager's panel settings on the manager's form: the widgets of one panel kind's
// settings frame (or of the kinds that share it). It shows its frame for the kinds it serves, empties its
// fields with the manager's panel fields and reports the operator's changes through its group's callbacks.
// Its widgets are connected to it in code when it is made (the form is set up by then; a QObject, the group
// takes its connections with it); what waits for the manager's start is done by init, with initForm.
//
//   LayoutButtonSettingsView button(form);   // after form.setupUi(manager)
//   button.frame().setVisible(button.servesKind(code));
//
// UI thread only.
#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>

class QWidget;
class Ui_foLayoutManager;

class LayoutPanelSettingsView : public QObject {
public:
    // The form is the manager's, set up, and outlives the group.
    explicit LayoutPanelSettingsView(Ui_foLayoutManager& form) : form_(form) {}

    // The frame of the group's widgets.
    virtual QWidget& frame() const = 0;
    // Whether a panel of that type code shows the frame.
    virtual bool servesKind(int code) const = 0;
    // With the manager's initForm, however often it runs.
    virtual void init() {}
    // The fields without a panel.
    virtual void clear() {}

protected:
    Ui_foLayoutManager& form_;
};

// Runs the callback when it is set.
void layoutManagerFire(const std::function<void()>& callback);
// The texts of the form's widgets are UTF-8 strings of the layouts.
QString layoutManagerText(const std::string& text);
std::string layoutManagerUtf8(const QString& text);
// A field's text as a base-10 number; 0 for text that is none.
int layoutManagerNumber(const QString& text);
uint32_t layoutManagerUnsigned(const QString& text);
