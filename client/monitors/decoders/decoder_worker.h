// The Pelmar decoder's REST calls off the UI thread. Each call may wait up to the socket time-out for every
// read (3 s) and a step of the control makes several, so a decoder that answers slowly or not at all would
// hold the UI thread for tens of seconds; the worker runs them on a thread of its own, one job after the
// other, and hands each job's report back to the UI thread.
//
//   decoder::RestWorker worker;                       // the UI thread's object
//   worker.client().setPort(8080);                    // before the first job only
//   worker.submit([](decoder::RestClient& client) {
//       client.setLayoutKind(0, 22);
//       return decoder::readLayoutReport(client);
//   }, [](const decoder::LayoutReport& report) { ... });   // later, on the UI thread
//
// A job's report is handed over only while the worker lives and the job still counts (cancelQueued drops
// what waits and what runs). Destroying the worker drops the queue, interrupts the call in progress (again
// until the thread has ended) and joins the thread: it never waits for the decoder's answer (a connect to a
// host that does not answer at all ends within the connect time-out).
#pragma once

#include "client/monitors/decoders/decoder_models.h"
#include "client/monitors/decoders/decoder_rest_client.h"
#include "client/widgets/base/function_event_receiver.h"

#include <QObject>

class QEvent;

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace decoder {

class RestWorker : public FunctionEventReceiver<QObject> {
    Q_OBJECT

public:
    using Job = std::function<LayoutReport(RestClient& client)>;
    using Done = std::function<void(const LayoutReport& report)>;

    explicit RestWorker(QObject* parent = nullptr);
    ~RestWorker() override;
    RestWorker(const RestWorker&) = delete;
    RestWorker& operator=(const RestWorker&) = delete;

    // Set up before the first job (port, credentials): the worker's thread owns it from then on.
    RestClient& client() { return *client_; }

    // UI thread: the job runs after those before it; done runs on the UI thread with its report.
    void submit(Job job, Done done);
    // UI thread: the waiting jobs are dropped, and the running one's report is not handed over.
    void cancelQueued();
    // UI thread: jobs submitted whose report has not come back (and that were not cancelled).
    int pending() const { return pending_; }
    // UI thread, with the new pending count, when it goes from 0 to more or back to 0.
    std::function<void(bool busy)> onBusyChanged;

private:
    struct Shared;
    void deliver(uint64_t generation, const LayoutReport& report, const Done& done);
    void setPending(int count);

    std::unique_ptr<RestClient> client_;
    std::shared_ptr<Shared> shared_;
    // UI thread only.
    uint64_t generation_ = 1;
    int pending_ = 0;
    std::thread thread_;
};

}  // namespace decoder
