#include "client/app/qt_message_poster.h"

#include "client/app/app_events.h"
#include "common/system/threads/sanitizer_hand_over.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <utility>

namespace {

// The event crosses threads inside libQt5Core, out of the thread sanitizer's sight: the poster announces the
// hand-over, the event filter takes it up (KovaEventFilter::eventFilter), so that what the posting thread
// wrote into the event and its object counts as written before the UI thread reads it.
template <typename Event>
Event* posterHandedOver(Event* event)
{
    vms_common::threads::handOverReleased(event);
    return event;
}

}  // namespace

struct QtMessagePoster::Pending {
    std::mutex mutex;
    std::condition_variable taken;
    // Guarded by mutex.
    int64_t count = 0;
    int64_t most = kMostPendingPosts;
    std::chrono::milliseconds wait = kPendingWait;
    int waiting = 0;
    // The events the UI thread has taken; a wait that saw none taken found the UI thread held (by a join of
    // the very worker that waits, or a modal wait of its own), and from then on posts do not wait until it
    // takes one again: the worker is held back once per stall of the UI thread, not once a post.
    uint64_t takenCount = 0;
    bool uiHeld = false;

    // Before a post: a worker waits for room while the UI thread is behind but taking events.
    void add(const QCoreApplication* application)
    {
        std::unique_lock<std::mutex> lock(mutex);
        if (count >= most && !uiHeld && QThread::currentThread() != application->thread()) {
            const uint64_t takenBefore = takenCount;
            ++waiting;
            const bool room = taken.wait_for(lock, wait, [this] { return count < most; });
            --waiting;
            uiHeld = !room && takenCount == takenBefore;
        }
        ++count;
    }
    // An event delivered, or deleted undelivered.
    void remove()
    {
        bool wake = false;
        {
            std::lock_guard<std::mutex> lock(mutex);
            --count;
            ++takenCount;
            uiHeld = false;
            wake = waiting > 0 && count < most;
        }
        if (wake) {
            taken.notify_all();
        }
    }
};

namespace {

// A posted event that counts itself out when Qt deletes it, after its delivery or undelivered.
template <typename Event>
class PosterCounted : public Event {
public:
    template <typename... Args>
    explicit PosterCounted(std::shared_ptr<QtMessagePoster::Pending> pending, Args&&... args)
        : Event(std::forward<Args>(args)...), pending_(std::move(pending))
    {
    }
    ~PosterCounted() override { pending_->remove(); }
    PosterCounted(const PosterCounted&) = delete;
    PosterCounted& operator=(const PosterCounted&) = delete;

private:
    std::shared_ptr<QtMessagePoster::Pending> pending_;
};

}  // namespace

QtMessagePoster::QtMessagePoster() : pending_(std::make_shared<Pending>())
{
}

QtMessagePoster::~QtMessagePoster() = default;

int64_t QtMessagePoster::pendingPosts() const
{
    std::lock_guard<std::mutex> lock(pending_->mutex);
    return pending_->count;
}

void QtMessagePoster::setMostPendingPosts(int64_t most, std::chrono::milliseconds wait)
{
    {
        std::lock_guard<std::mutex> lock(pending_->mutex);
        pending_->most = std::max<int64_t>(most, 1);
        pending_->wait = wait;
    }
    pending_->taken.notify_all();
}

bool QtMessagePoster::postMessage(int code, uint64_t value1, uint64_t value2, bool)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application) {
        return false;
    }
    pending_->add(application);
    QCoreApplication::postEvent(application,
                                posterHandedOver(new PosterCounted<KovaEvent>(pending_, code, value1, value2)),
                                Qt::NormalEventPriority);
    return true;
}

bool QtMessagePoster::postObject(int code, const std::shared_ptr<void>& object, bool)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application) {
        return false;
    }
    pending_->add(application);
    QCoreApplication::postEvent(application,
                                posterHandedOver(new PosterCounted<ObjectPostEvent>(pending_, code, object)),
                                Qt::NormalEventPriority);
    return true;
}
