// The editor row of one macro signal: a strip of panes in which the operator picks a source type, then a
// location and device, a server or a plug-in, the signal, its parameter and, for counter events, an extra
// parameter.
//
//   MacroSignalView row(MacroTypeViewer);
//   row.serverList = &servers;                   // not owned
//   row.parameterConfigurator = &configurator;  // not owned
//   row.mivelOffered = true;                     // feature flags before reset
//   row.reset();
//   wrapper.addView(&row);
//
// As the action row: each slot records the changed part and calls its callback; the controller writes the
// wrapper and notifies; update rebuilds only the lists that depend on that part. Fills block their list's
// signals. The one write into the model: a "Viewer" signal without a name gets the name shown. UI thread
// only.
#pragma once

#include "client/macros/editors/rows/macro_row_view.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

class MacroDeviceModel;
class MacroParameterModel;
class PluginInfoList;
class SignalParameterConfigurator;
class Ui_MacroSignalView;

class MacroSignalView : public MacroRowView {
    Q_OBJECT

public:
    // macroType: 1 server macro, 2 viewer macro.
    explicit MacroSignalView(int macroType, QWidget* parent = nullptr);
    ~MacroSignalView() override;
    MacroSignalView(const MacroSignalView&) = delete;
    MacroSignalView& operator=(const MacroSignalView&) = delete;

    // Full refresh from a MacroSignalModelWrapper; any other model is ignored.
    void update(const GenericModel* model) override;
    using GenericView::update;
    using QWidget::update;

    // Accessors; none changes the row.
    std::string signalName() const;
    std::string parameterValue() const;
    std::string extraParameterValue() const;
    std::string selectedServerId() const;  // empty for "All" or none
    bool devicesVisible() const;
    bool serversVisible() const;

    SignalParameterConfigurator* parameterConfigurator = nullptr;  // Not owned.
    bool mivelOffered = false;
    bool plavikOffered = false;
    bool posOffered = false;
    bool inputsOffered = false;
    bool dorskOffered = false;
    std::string parameterType = "string";  // the parameter's value type as last configured

    std::function<void()> onSignalsChanged;
    std::function<void()> onServersChanged;

protected:
    void retranslateForm() override;
    void hideAll() override;
    void buildSourceTypes() override;

private slots:
    void on_btSignalPluginEdit_clicked();
    void on_edSignalParameter_editingFinished();
    void on_edExtraParameter_editingFinished();
    void on_cbSignalSourceType_currentIndexChanged(const QString& text);
    void on_cbSignalDevices_currentIndexChanged(const QString& text);
    void on_cbSignalLocations_currentIndexChanged(const QString& text);
    void on_cbSignalServers_currentIndexChanged(const QString& text);
    void on_cbSignalPlugins_currentIndexChanged(const QString& text);
    void on_cbSignals_currentIndexChanged(const QString& text);
    void on_cbSignalParameters_currentIndexChanged(const QString& text);
    void on_cbExtraParameter_currentIndexChanged(const QString& text);

private:
    void fillDevices(int deviceId, const std::string& serverId, const MacroDeviceModel& devices, int code);
    void fillSignals(int code, const std::string& name, const std::string& serverIdText);
    void fillServers(const std::string& serverIdText, bool withAll);
    void fillPluginSignals(const PluginInfoList& plugins, const std::string& pluginName, const std::string& signalName);
    void updateParameter(MacroParameterModel& model, const std::string& parameterValue, const std::string& value);
    void updateExtraParameter(MacroParameterModel& model, const std::string& extraValue);

    std::unique_ptr<Ui_MacroSignalView> ui;
};
