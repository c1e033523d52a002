// How a plug-in screen reports unsaved changes: the plugins page's controller implements it; the settings
// form and the calendar's controllers set the flag on every edit, and the page and the settings bar read
// it before they save, revert or leave a changed plug-in.
//
//   configCtrl.setChanged(true);            // the listener hears true, also when the flag was true already
//   if (configCtrl.isChanged()) prompt();
//
// A name of its own: IConfigCtrl of the generic views is the record controllers' interface, which has
// nothing to do with a change flag. UI thread only.
#pragma once

class IPluginConfigCtrl {
public:
    virtual ~IPluginConfigCtrl() = default;
    // Stores the flag and reports the new value to whoever listens, also when it did not change.
    virtual void setChanged(bool changed) = 0;
    virtual bool isChanged() const = 0;
};
