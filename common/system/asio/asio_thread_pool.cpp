#include "common/system/asio/asio_thread_pool.h"

#include "common/system/logger/logger.h"
#include "common/system/os/os_utilities.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <atomic>
#include <future>
#include <optional>
#include <thread>
#include <vector>

namespace vms_common::core {

struct AsioThreadPool::Private {
    explicit Private(uint64_t count, std::string poolName)
        : workGuard(boost::asio::make_work_guard(context)), threadIds(static_cast<size_t>(count)),
          name(std::move(poolName))
    {
    }

    boost::asio::io_context context;
    // Keeps run() from returning while no handler is queued; released by the destructor.
    std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> workGuard;
    std::vector<std::thread> threads;
    // Each thread writes only its own slot.
    std::vector<std::atomic<int32_t>> threadIds;
    std::string name;
};

AsioThreadPool::AsioThreadPool(uint64_t count, std::string name) : d_(std::make_unique<Private>(count, std::move(name)))
{
    d_->threads.reserve(static_cast<size_t>(count));
    try {
        for (size_t i = 0; i < count; ++i) {
            d_->threads.emplace_back(&AsioThreadPool::runThread, this, i);
        }
    } catch (...) {
        d_->workGuard.reset();
        d_->context.stop();
        for (std::thread& thread : d_->threads) {
            thread.join();
        }
        throw;
    }
}

AsioThreadPool::AsioThreadPool(std::string name) : AsioThreadPool(defaultThreadCount(), std::move(name))
{
}

AsioThreadPool::~AsioThreadPool()
{
    d_->workGuard.reset();
    for (std::thread& thread : d_->threads) {
        thread.join();
    }
}

uint32_t AsioThreadPool::defaultThreadCount()
{
    const unsigned hardware = std::thread::hardware_concurrency();
    return hardware == 0 ? 2u : 2u * hardware;
}

int32_t AsioThreadPool::threadId(size_t index) const
{
    if (index >= d_->threadIds.size()) {
        return 0;
    }
    return d_->threadIds[index].load();
}

boost::asio::io_context& AsioThreadPool::ioContext()
{
    return d_->context;
}

void AsioThreadPool::runThread(size_t index)
{
    d_->threadIds[index].exchange(static_cast<int32_t>(kova::currentThreadId()));
    const std::string name = d_->threadIds.size() == 1 ? d_->name : d_->name + " " + std::to_string(index);
    kova::setCurrentThreadName(name);
    auto& logger = logger::Logger::instance();
    logger.normalDebugf("Thread created: '%s'", name.c_str());
    for (;;) {
        try {
            d_->context.run();
            break;
        } catch (const std::exception& e) {
            logger.normalDebugf("Exception in thread %s: %s", name.c_str(), e.what());
        } catch (...) {
            logger.normalDebugf("Exception in thread %s: %s", name.c_str(), "unknown exception");
        }
    }
    logger.normalDebugf("Thread %s finished", name.c_str());
}

AsioWorker::AsioWorker(std::string name) : AsioThreadPool(1, std::move(name))
{
}

AsioWorker::~AsioWorker() = default;

void AsioWorker::sync()
{
    std::promise<void> reached;
    std::future<void> done = reached.get_future();
    boost::asio::dispatch(ioContext(), [&reached] { reached.set_value(); });
    done.wait();
}

}  // namespace vms_common::core
