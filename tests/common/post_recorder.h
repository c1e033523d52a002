// A message poster for tests: it keeps every message and object posted to the UI thread while it is
// installed, and waits for posts of a code.
//
//   PostRecorder posts;                              // installed until it goes
//   ...code that posts...
//   ASSERT_TRUE(posts.waitFor(47));
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "common/system/messages/message_poster.h"

namespace vexor::test {

// Every post to the UI thread while installed (the process has one poster: one recorder at a time).
class PostRecorder : public MessagePoster {
public:
    struct Post {
        int code = 0;
        uint64_t first = 0;
        uint64_t second = 0;
        std::shared_ptr<void> object;
    };

    PostRecorder() { setMessagePoster(this); }
    ~PostRecorder() override { setMessagePoster(nullptr); }

    bool postMessage(int code, uint64_t first, uint64_t second, bool) override
    {
        add(Post{code, first, second, nullptr});
        return true;
    }
    bool postObject(int code, const std::shared_ptr<void>& object, bool) override
    {
        add(Post{code, 0, 0, object});
        return true;
    }

    std::vector<Post> posts() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return posts_;
    }
    std::vector<Post> posts(int code) const
    {
        std::vector<Post> found;
        for (const Post& post : posts()) {
            if (post.code == code) {
                found.push_back(post);
            }
        }
        return found;
    }
    size_t count(int code) const { return posts(code).size(); }
    // Waits until `count` posts of the code arrived in all.
    bool waitFor(int code, size_t count = 1, std::chrono::milliseconds timeout = std::chrono::seconds(5)) const
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] {
            size_t seen = 0;
            for (const Post& post : posts_) {
                seen += post.code == code ? 1 : 0;
            }
            return seen >= count;
        });
    }
    template <typename T>
    std::shared_ptr<T> lastObject(int code) const
    {
        const std::vector<Post> found = posts(code);
        return found.empty() ? nullptr : std::static_pointer_cast<T>(found.back().object);
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        posts_.clear();
    }

private:
    void add(Post post)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            posts_.push_back(std::move(post));
        }
        changed_.notify_all();
    }

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<Post> posts_;
};

}  // namespace vexor::test
