/*
 * Operator actions arrive as a monitor tag, are carried out on the monitor the model holds under
 * it, and changes end in a notice to the model's views. Adding and editing share one dialog class:
 * installChecks ties its checks to this object, runAddView runs it, and its values are read back
 * after OK. edited_ links editMonitor with checkLocalMonitorName, the dialog's name check.
 * Selecting goes out through selectCallback and changes nothing here.
 */
#include "client/monitors/setup/monitor_interaction.h"

#include "client/monitors/kova_monitor.h"
#include "client/monitors/monitors_model.h"
#include "client/monitors/setup/monitor_add_view.h"
#include "client/widgets/dialogs/custom_message_box.h"
#include "client/widgets/dialogs/delete_question.h"
#include "client/widgets/fields/field_rules.h"
#include "common/base/strings/delimited_fields.h"
#include "common/base/text/text_conversions.h"
#include "common/network/utils/network_adapter_list.h"
#include "common/system/logger/logger.h"

#include <QCoreApplication>
#include <QMessageBox>

#include <utility>

MonitorSetupDialogs::~MonitorSetupDialogs() = default;

bool MonitorSetupDialogs::runAddView(MonitorAddView& view, bool edit)
{
    return edit ? view.execEdit() : view.execAdd();
}

void MonitorSetupDialogs::showWarning(const QString& text)
{
    QCustomMessageBox box(QMessageBox::Warning, QString(), text, QMessageBox::Ok, nullptr, Qt::FramelessWindowHint);
    box.exec();
}

bool MonitorSetupDialogs::askQuestion(const QString& text)
{
    return askToDelete(text);
}

MonitorInteraction::MonitorInteraction(MonitorsModel& model)
    : model_(model), dialogs_(std::make_unique<MonitorSetupDialogs>())
{
}

MonitorInteraction::~MonitorInteraction() = default;

void MonitorInteraction::setDialogs(std::unique_ptr<MonitorSetupDialogs> dialogs)
{
    // A null argument brings back the standard dialogs, so dialogs_ is never null and dialogs()
    // can dereference it without a check.
    dialogs_ = dialogs ? std::move(dialogs) : std::make_unique<MonitorSetupDialogs>();
}

void MonitorInteraction::setMonitorActive(const std::string& tag, bool active)
{
    TKovaMonitor* monitor = model_.findMonitor(tag);
    if (monitor == nullptr) {
        return;
    }
    monitor->setActive(active);
    model_.notifyViews(MonitorsModel::kMonitorDataChanged);
}

void MonitorInteraction::selectMonitor(const std::string& tag)
{
    if (selectCallback) {
        selectCallback(tag);
    }
}

void MonitorInteraction::installChecks(MonitorAddView& view)
{
    // The lambda captures this, so the view must not outlive the interaction; addMonitor and
    // editMonitor keep to that with a view on the stack.
    view.nameCheck = [this](const std::string& name, bool& ok, std::string& error) {
        checkLocalMonitorName(name, ok, error);
    };
    view.addressCheck = &checkMonitorAddress;
}

void MonitorInteraction::addMonitor(const MonitorFactory& factory)
{
    // Read before the dialog opens: this tag is selected again after a cancel, with an empty
    // factory or when the factory returns null.
    std::string selected = model_.getSelectedMonitorTag();
    {
        // The inner block destroys the dialog before selectMonitor runs the callback at the end.
        MonitorAddView view;
        installChecks(view);
        if (dialogs_->runAddView(view, false) && factory) {
            if (TKovaMonitor* monitor = factory()) {
                monitor->setType(view.monitorKind());
                monitor->setAddress(view.address());
                monitor->setName(view.name());
                const std::string user = currentUserName ? currentUserName() : std::string();
                vms_common::logger::Logger::instance().userf("%s;AddMonitor;Operator;Setup;MonitorName=%s",
                                                             kova::auditField(user).c_str(),
                                                             kova::auditField(monitor->name()).c_str());
                monitor->setActive(true);
                selected = monitor->tag();
                // Numbering follows sorting, so the numbers are given on the new order, and the
                // views are told once both are done.
                model_.sortMonitors();
                model_.numberMonitors();
                model_.notifyViews(MonitorsModel::kMonitorsAdded);
            }
        }
    }
    selectMonitor(selected);
}

void MonitorInteraction::editMonitor(const std::string& tag)
{
    MonitorAddView view;
    installChecks(view);
    TKovaMonitor* monitor = model_.findMonitor(tag);
    if (monitor == nullptr) {
        return;
    }
    // The edited monitor keeps its own name through the dialog: it is left out of the name check.
    edited_ = monitor;
    view.setName(monitor->name());
    view.setMonitorKind(monitor->kind());
    view.setAddress(monitor->address());
    const bool accepted = dialogs_->runAddView(view, true);
    // Cleared before the result is looked at, so that after a cancel too the next name check
    // compares this monitor again.
    edited_ = nullptr;
    if (!accepted) {
        return;
    }
    // A local screen keeps its kind and address whatever the dialog holds. The other kinds take
    // both from it.
    if (monitor->kind() != ILayoutMonitorView::kLocalScreen) {
        monitor->setType(view.monitorKind());
        monitor->setAddress(view.address());
    }
    monitor->setName(view.name());
    model_.notifyViews(MonitorsModel::kMonitorDataChanged);
}

void MonitorInteraction::showMonitorStatus(const std::string& tag)
{
    TKovaMonitor* monitor = model_.findMonitor(tag);
    if (monitor == nullptr || monitor->peer().remoteStatus() == 0) {
        return;
    }
    dialogs_->showWarning(statusMessage(monitor->peer().remoteStatus()));
}

void MonitorInteraction::setStartupMonitor(const std::string& tag, bool startup)
{
    // With local monitors A, B and C and A as startup, setting B clears A, sets B and clears C.
    // Unsetting B touches B alone, so no startup monitor may remain. Other monitors that are not
    // local keep their flag.
    for (TKovaMonitor* monitor : model_.monitors) {
        if (monitor->tag() == tag) {
            monitor->setStartup(startup);
        } else if (startup && monitor->kind() == ILayoutMonitorView::kLocalScreen) {
            monitor->setStartup(false);
        }
    }
    model_.notifyViews(MonitorsModel::kMonitorDataChanged);
}

void MonitorInteraction::checkLocalMonitorName(const std::string& name, bool& ok, std::string& error) const
{
    for (TKovaMonitor* monitor : model_.monitors) {
        // Only local monitors are compared, so two remote ones may share a name. While adding,
        // edited_ is null and leaves none out. When "Hall" is edited to "HALL", its own entry is
        // skipped and the name passes unless another local monitor has it.
        if (monitor == edited_ || monitor->kind() != ILayoutMonitorView::kLocalScreen) {
            continue;
        }
        if (kova::sameText(monitor->name(), name)) {
            ok = false;
            error = fieldTakenReason(QCoreApplication::translate("MonitorAddView", "Monitor name"),
                                     QString::fromStdString(name))
                        .toUtf8()
                        .toStdString();
            return;
        }
    }
    ok = true;
}

QString MonitorInteraction::statusMessage(int code)
{
    const char* text = "Unknown error";
    if (code == -2) {
        text = "Error: Remote monitor disconnected";
    } else if (code == -1) {
        text = "Error: Remote monitor is no videowall";
    }
    // The English text is the lookup key, and Qt returns it unchanged when no translation is
    // installed.
    return QCoreApplication::translate("MonitorInteraction", text);
}

void checkMonitorAddress(const std::string& address, bool& ok, std::string& /*error*/)
{
    const vms_common::network::TNetworkAdapterList adapters;
    ok = !adapters.containsAddress(address);
}
