/*
 * Runs network searches one at a time through a single reusable task, or answers other clients'
 * searches through a response thread. A request starts a run at once or joins the waiting list,
 * and runEnded starts the next one. Each run therefore has to be followed by runEnded, or later
 * requests would only queue.
 */
#include "client/app/main_discovery.h"

#include "client/app/ctrl_main.h"
#include "client/app/main_event_dispatcher.h"
#include "common/model/environment/client_environment.h"
#include "common/model/options/client_options.h"
#include "common/server_link/discovery/discovery_response_thread.h"
#include "common/server_link/discovery/kova_discover_task.h"
#include "common/system/messages/message_poster.h"
#include "common/system/threads/task_thread.h"

#include <algorithm>

using vms_common::kova_core_client::ClientEnvironment;
using vms_common::kova_core_client::ClientOption;

MainDiscovery::MainDiscovery(TCtrlMain& main, bool videoWall)
    : main_(main), taskThread_(std::make_unique<vms_common::KovaTask::TaskThread>())
{
    // Just one of responder_ and task_ is made, and the other stays null, which the methods test
    // before they act.
    if (videoWall) {
        responder_ = std::make_unique<vms_common::kova_core_client::DiscoveryResponseThread>();
    } else {
        task_ = std::make_unique<vms_common::kova_core::TTaskKovaDiscover>(-1, true);
    }
}

MainDiscovery::~MainDiscovery()
{
    stop();
    responder_.reset();
    // Reset by hand because the members' own reverse order would delete the task before the thread
    // that holds a raw pointer to it.
    taskThread_.reset();
    task_.reset();
}

void MainDiscovery::stop()
{
    // The discovery task ends its run before the thread that runs it goes, and goes after it.
    waiting_.clear();
    // The waiting list is already empty here, so an end message that still arrives starts no
    // further run.
    if (task_) {
        task_->cancel();
    }
    if (taskThread_) {
        taskThread_->Terminate();
    }
}

void MainDiscovery::init()
{
    if (!task_) {
        return;
    }
    vms_common::kova_core::TTaskKovaDiscover& task = *task_;
    task.product = ClientEnvironment::instance().displayName;
    task.version = "2.2";
    task.announceFlag = ClientEnvironment::instance().options.getBool(ClientOption::EnableVideoWall) ? 1 : 0;
    // Kept here across runs (an onDisposed keeps the task thread from deleting it): each run's end tells the
    // UI thread, whose dispatcher hands the servers found to the servers page.
    task.onDisposed = [](vms_common::KovaTask::Task*) { postMessage(49, 0, 0); };
    task.installCallbacks();
    if (main_.viewer()) {
        MonitorsCtrl* monitors = main_.monitorsCtrl();
        task.setAnnouncedNames(monitors ? monitors->monitorNames(1) : kova::StringList());
    }
    ask(Search::Servers);
}

void MainDiscovery::searchServers()
{
    ask(Search::Servers);
}

void MainDiscovery::searchMonitors(bool decoders)
{
    ask(decoders ? Search::Decoders : Search::Clients);
}

void MainDiscovery::ask(Search search)
{
    if (!task_) {
        return;
    }
    if (!underway_) {
        start(search);
    } else if (std::find(waiting_.begin(), waiting_.end(), search) == waiting_.end()) {
        waiting_.push_back(search);
    }
}

void MainDiscovery::start(Search search)
{
    // The mode is set before the task is added, since from then on the task belongs to its thread.
    if (search == Search::Servers) {
        task_->setMode(0, false);
    } else {
        prepareMonitorSearch(*task_, search == Search::Decoders);
    }
    underway_ = true;
    taskThread_->AddTask(task_.get());
}

void MainDiscovery::runEnded()
{
    underway_ = false;
    if (task_ && !waiting_.empty()) {
        const Search next = waiting_.front();
        // Taken off the list before it starts, so the same search can be asked for again during
        // its own run.
        waiting_.erase(waiting_.begin());
        start(next);
    }
}

void MainDiscovery::startResponder()
{
    if (responder_) {
        MonitorsCtrl* monitors = main_.monitorsCtrl();
        // The names are set before the thread is activated; without a viewer or monitors
        // controller the list is empty.
        responder_->setMonitors(main_.viewer() && monitors ? monitors->monitorNames(1) : kova::StringList());
        responder_->SetActive(true);
    }
}
