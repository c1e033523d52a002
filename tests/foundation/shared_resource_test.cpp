#include "common/base/guarded/shared_resource.h"

#include <gtest/gtest.h>

#include <boost/asio/dispatch.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>

namespace {

// What the test learns about one resource's life.
struct ResourceRecord {
    std::atomic<int> stops{0};
    std::atomic<bool> destroyed{false};
    std::thread::id destroyedOn;
    std::thread::id closedOn;
    std::promise<void> stopCalled;
};

struct Resource : std::enable_shared_from_this<Resource> {
    Resource(ResourceRecord& record, bool throwOnStop) : record(record), throwOnStop(throwOnStop) {}
    ~Resource()
    {
        record.destroyedOn = std::this_thread::get_id();
        record.destroyed = true;
    }
    void stop()
    {
        if (record.stops++ == 0) {
            record.stopCalled.set_value();
        }
        if (throwOnStop) {
            throw std::runtime_error("stop failed");
        }
    }
    ResourceRecord& record;
    bool throwOnStop;
};

TEST(SharedResource, WithoutPendingOperationsItEndsAtOnce)
{
    ResourceRecord record;
    {
        SharedResource<Resource> holder(record, false);
        EXPECT_EQ(holder.resource().use_count(), 1);
        EXPECT_EQ(holder->shared_from_this(), holder.resource()) << "the self reference is set";
    }
    EXPECT_EQ(record.stops, 1);
    EXPECT_TRUE(record.destroyed);
    EXPECT_EQ(record.destroyedOn, std::this_thread::get_id());
}

// What the owner's destructor did while another thread held a reference.
struct SharedResourceEnding {
    bool ownerGoneTooEarly = true;
    int stops = 0;
    bool destroyed = false;
    bool destroyedOnTheOtherThread = false;
};

// A reference held elsewhere keeps the owner's destructor waiting; the object is then destroyed on the
// thread that drops that reference.
SharedResourceEnding endWithAReferenceHeldElsewhere(bool throwOnStop)
{
    ResourceRecord record;
    std::atomic<bool> ownerGone{false};
    std::atomic<bool> ownerGoneTooEarly{false};
    std::thread other;
    {
        SharedResource<Resource> holder(record, throwOnStop);
        std::shared_ptr<Resource> pending = holder.resource();
        std::future<void> stopCalled = record.stopCalled.get_future();
        other = std::thread([&ownerGone, &ownerGoneTooEarly, pending = std::move(pending),
                             stopCalled = std::move(stopCalled)]() mutable {
            stopCalled.wait();  // the owner's destructor has begun
            // Its own reference goes right after the stop; from then on it waits for this one. There
            // is no event for that step, so watch the count.
            while (pending.use_count() > 1) {
                std::this_thread::yield();
            }
            ownerGoneTooEarly = ownerGone.load();
            pending.reset();
        });
    }
    ownerGone = true;
    const std::thread::id otherId = other.get_id();
    other.join();
    SharedResourceEnding ending;
    ending.ownerGoneTooEarly = ownerGoneTooEarly;
    ending.stops = record.stops;
    ending.destroyed = record.destroyed;
    ending.destroyedOnTheOtherThread = record.destroyedOn == otherId;
    return ending;
}

TEST(SharedResource, WaitsForTheLastReferenceHeldElsewhere)
{
    const SharedResourceEnding ending = endWithAReferenceHeldElsewhere(false);
    EXPECT_FALSE(ending.ownerGoneTooEarly) << "the destructor returned while a reference was still held";
    EXPECT_EQ(ending.stops, 1);
    EXPECT_TRUE(ending.destroyed);
    EXPECT_TRUE(ending.destroyedOnTheOtherThread);
}

TEST(SharedResource, AStopThatThrowsStillWaitsAndReleases)
{
    const SharedResourceEnding ending = endWithAReferenceHeldElsewhere(true);
    EXPECT_FALSE(ending.ownerGoneTooEarly) << "the destructor returned while a reference was still held";
    EXPECT_EQ(ending.stops, 1) << "the stop that threw is not called again";
    EXPECT_TRUE(ending.destroyed);
    EXPECT_TRUE(ending.destroyedOnTheOtherThread);
}

TEST(SharedResource, ConstructorFailurePassesOn)
{
    struct Refuses {
        Refuses() { throw std::invalid_argument("no"); }
        void stop() {}
    };
    EXPECT_THROW(SharedResource<Refuses> holder, std::invalid_argument);
}

// A listening socket as the embedded servers have it: built on an executor, its stop takes a
// reference to itself and dispatches the closing onto the executor, and a pending accept (here a
// timer wait that never ends by itself) holds a reference until it completes.
class FakeListener : public std::enable_shared_from_this<FakeListener> {
public:
    FakeListener(boost::asio::any_io_executor executor, ResourceRecord& record)
        : executor_(executor), acceptor_(executor), record_(record)
    {
    }
    ~FakeListener()
    {
        record_.destroyedOn = std::this_thread::get_id();
        record_.destroyed = true;
    }

    void start(std::promise<void>& accepting)
    {
        boost::asio::dispatch(executor_, [self = shared_from_this(), &accepting]() mutable {
            FakeListener* listener = self.get();
            listener->acceptor_.expires_after(std::chrono::hours(24));
            // The pending accept now holds the only reference besides the owner's.
            listener->acceptor_.async_wait(
                [self = std::move(self)](const boost::system::error_code&) { self->closed_ = true; });
            accepting.set_value();
        });
    }

    void stop()
    {
        auto self = shared_from_this();  // throws std::bad_weak_ptr without an owner
        ++record_.stops;
        boost::asio::dispatch(executor_, [self] {
            self->record_.closedOn = std::this_thread::get_id();
            self->acceptor_.cancel();
        });
    }

private:
    boost::asio::any_io_executor executor_;
    boost::asio::steady_timer acceptor_;
    ResourceRecord& record_;
    bool closed_ = false;
};

TEST(SharedResource, ListenerIsClosedOnItsExecutorAndDestroyedThere)
{
    boost::asio::io_context context;
    auto work = boost::asio::make_work_guard(context);
    std::promise<std::thread::id> ioThreadId;
    std::thread io([&] {
        ioThreadId.set_value(std::this_thread::get_id());
        context.run();
    });
    const std::thread::id ioThread = ioThreadId.get_future().get();

    ResourceRecord record;
    {
        SharedResource<FakeListener> listener(context.get_executor(), record);
        std::promise<void> accepting;
        listener->start(accepting);
        accepting.get_future().wait();
        EXPECT_EQ(listener.resource().use_count(), 2) << "the pending accept holds a reference";
    }
    // The destructor has returned: the listener was closed on its executor's thread and is gone (on
    // whichever thread dropped the last reference: the completed accept's or the owner's).
    EXPECT_TRUE(record.destroyed);
    EXPECT_EQ(record.closedOn, ioThread);
    EXPECT_EQ(record.stops, 1);

    work.reset();
    io.join();
}

}  // namespace
