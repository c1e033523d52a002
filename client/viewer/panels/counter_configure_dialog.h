// The layout editor's dialog for the two events of a counter panel: the increment and the decrement event,
// each an event type picked from the event-type catalogue plus a free value text. Every other field of the
// info passes through unchanged. Cancel gives back the info the dialog was opened with, so cancelled choices
// never reach the panel or the server.
//
//   dialog.setConfigInfo(panel->getConfigInfo());
//   if (dialog.exec() == QDialog::Accepted) panel->setConfigInfo(dialog.configInfo());
//
// UI thread only.
#pragma once

#include "client/viewer/panels/viewer_panel_counter.h"

#include <QDialog>

class QEvent;
class QString;
class Ui_CounterConfigureDialog;

class CounterConfigureDialog : public QDialog {
    Q_OBJECT

public:
    explicit CounterConfigureDialog(QWidget* parent = nullptr);
    ~CounterConfigureDialog() override;
    CounterConfigureDialog(const CounterConfigureDialog&) = delete;
    CounterConfigureDialog& operator=(const CounterConfigureDialog&) = delete;

    // Replaces the whole info and shows its event fields; an event name the lists do not hold selects no
    // entry and is kept until the user picks another.
    void setConfigInfo(const CounterConfigInfo& info);
    // Mirrors the widgets after every choice and keystroke.
    const CounterConfigInfo& configInfo() const { return info_; }

    Ui_CounterConfigureDialog* form() const { return ui_; }

public slots:
    void counterDatabaseConfigChanged(const QString& unused);
    void on_btOk_clicked();
    void on_btCancel_clicked();

protected:
    void changeEvent(QEvent* event) override;

private:
    void fillEventTypes();

    Ui_CounterConfigureDialog* ui_ = nullptr;  // Owned.
    CounterConfigInfo info_;
    CounterConfigInfo given_;  // as setConfigInfo gave it
};
