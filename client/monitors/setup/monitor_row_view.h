// One row of the setup screen's monitor list: number, startup button (local monitors), active button (not
// for the primary monitor), status mark with the video-wall picture, name, resolution, kind and address.
// The row keeps only the monitor's tag: every click goes to the interaction with it.
//
//   auto* row = new MonitorRowView(&interaction, monitor);   // an item widget of the list
//   row->showMonitor(monitor);                               // after a change
//
// UI thread only.
#pragma once

#include "client/widgets/base/custom_widget.h"

#include <QString>

#include <memory>
#include <string>

class IMonitorInteraction;
class QCustomLabel;
class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;
class TKovaMonitor;

class Ui_MonitorRowView {
public:
    void setupUi(QWidget* form);
    void retranslateUi(QWidget* form);

    QHBoxLayout* horizontalLayout = nullptr;
    QCustomLabel* paNr = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QLabel* laMonitorNr = nullptr;
    QFrame* frStart = nullptr;
    QHBoxLayout* horizontalLayout_3 = nullptr;
    QPushButton* pbStart = nullptr;
    QFrame* paActive = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QPushButton* imActive = nullptr;
    QCustomLabel* paStatus = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QCustomLabel* paIsVideowall = nullptr;
    QCustomLabel* paMonitorName = nullptr;
    QCustomLabel* laMonitorName = nullptr;
    QCustomLabel* paProperties = nullptr;
    QCustomLabel* laResolution = nullptr;
    QCustomLabel* laType = nullptr;
    QCustomLabel* laAddress = nullptr;
};

class MonitorRowView : public QCustomWidget {
    Q_OBJECT

public:
    // The interaction is not owned and outlives the row.
    MonitorRowView(IMonitorInteraction* interaction, TKovaMonitor* monitor, QWidget* parent = nullptr);
    ~MonitorRowView() override;

    void showMonitor(TKovaMonitor* monitor);
    const std::string& tag() const { return tag_; }
    Ui_MonitorRowView* form() const { return ui_.get(); }

    // The row's text for a monitor kind ("Local", "Decoder", ...; empty for an unknown kind).
    static QString kindText(int kind);

private slots:
    void on_imActive_clicked(bool checked);
    void on_pbStart_clicked(bool checked);
    void on_paStatus_clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    IMonitorInteraction* interaction_;  // Not owned.
    std::unique_ptr<Ui_MonitorRowView> ui_;
    std::string tag_;
};
