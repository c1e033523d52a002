// The holder of the Citilog page for the setup screens: builds the page without a parent, hidden, and shows,
// hides, enables and disables it as the settings bar enters and leaves the tab "Citilog".
//
//   CitilogCtrl citilog;
//   area->addWidget(citilog.view());    // the page area may take the page as its child
//   citilog.setVisible(true); citilog.setEnabled(serverConnected);
//
// UI thread only.
#pragma once

#include <QPointer>

class CitilogView;

class CitilogCtrl {
public:
    CitilogCtrl();
    // Destroys the page unless its parent already did.
    virtual ~CitilogCtrl();
    CitilogCtrl(const CitilogCtrl&) = delete;
    CitilogCtrl& operator=(const CitilogCtrl&) = delete;

    void setVisible(bool visible);
    void setEnabled(bool enabled);
    // The page; null once a parent that took it has destroyed it.
    CitilogView* view() const;

private:
    QPointer<CitilogView> view_;
};
