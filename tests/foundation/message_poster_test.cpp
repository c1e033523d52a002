/*
 * Checks the free functions postMessage and postObject, which hand their arguments to the
 * installed MessagePoster and return its answer. A recording subclass turns each call into a line
 * of text, so one vector comparison covers arguments and order. The installed poster is state the
 * tests share, so a scope guard sets it back to null.
 */
#include "common/system/messages/message_poster.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Records what reaches it and answers with a chosen result.
class RecordingPoster : public MessagePoster {
public:
    explicit RecordingPoster(bool result) : result_(result) {}
    bool postMessage(int code, uint64_t first, uint64_t second, bool flag) override
    {
        posts.push_back("message " + std::to_string(code) + " " + std::to_string(first) + " " + std::to_string(second) +
                        (flag ? " flag" : ""));
        return result_;
    }
    bool postObject(int code, const std::shared_ptr<void>& object, bool flag) override
    {
        kept = object;
        posts.push_back("object " + std::to_string(code) + (flag ? " flag" : ""));
        return result_;
    }
    std::vector<std::string> posts;
    std::shared_ptr<void> kept;

private:
    bool result_;
};

// Installs a poster for the duration of a test.
class Installed {
public:
    explicit Installed(MessagePoster* poster) { setMessagePoster(poster); }
    ~Installed() { setMessagePoster(nullptr); }
};

}  // namespace

TEST(MessagePoster, PostsWithoutAPosterAreDropped)
{
    ASSERT_EQ(messagePoster(), nullptr);
    EXPECT_FALSE(postMessage(49, 0, 0, false));
    EXPECT_FALSE(postObject(112, std::make_shared<int>(1), false));
}

TEST(MessagePoster, InstalledPosterGetsTheArgumentsAndGivesTheResult)
{
    for (bool result : {true, false}) {
        RecordingPoster poster(result);
        // Declared after the poster and so destroyed before it: the installed pointer is withdrawn
        // while the poster still exists.
        Installed installed(&poster);
        const auto object = std::make_shared<std::string>("payload");
        EXPECT_EQ(postMessage(20, 0xFFFFFFFFFFFFFFFFull, 7, false), result);
        EXPECT_EQ(postMessage(3, 1, 2, true), result);
        EXPECT_EQ(postObject(112, object, false), result);
        // All 64 bits set must read 18446744073709551615; a value narrowed to 32 bits on the way
        // would read 4294967295.
        EXPECT_EQ(poster.posts,
                  (std::vector<std::string>{"message 20 18446744073709551615 7", "message 3 1 2 flag", "object 112"}));
        // The same address shows that the object itself arrived and not a copy.
        EXPECT_EQ(poster.kept.get(), object.get());
    }
    EXPECT_FALSE(postMessage(2, 0, 0));
}

TEST(MessagePoster, BaseClassDefaultsDoNothing)
{
    MessagePoster poster;
    Installed installed(&poster);
    EXPECT_FALSE(postMessage(2, 1, 1));
    EXPECT_FALSE(postObject(97, std::make_shared<int>(0)));
}
