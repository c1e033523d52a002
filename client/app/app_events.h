// The Qt events that carry posted messages and objects from worker threads to the UI thread. Their Qt
// event type is 1000 + the message code; the application's event filter takes them off the queue.
#pragma once

#include <QEvent>

#include <cstdint>
#include <memory>

// Offset of the posted codes in Qt's event types (code 20 arrives as type 1020).
constexpr int kPostedEventTypeBase = 1000;

// A posted code with two numbers (often the address of the sending object and a value).
class KovaEvent : public QEvent {
public:
    KovaEvent(int code, uint64_t value1, uint64_t value2);
    ~KovaEvent() override;

    int code() const { return code_; }
    uint64_t value1() const { return value1_; }
    uint64_t value2() const { return value2_; }

private:
    int32_t code_;
    uint64_t value1_;
    uint64_t value2_;
};

// A posted code with a shared object; the event holds one share, so the object lives at least until the
// event has been handled and deleted.
class ObjectPostEvent : public QEvent {
public:
    ObjectPostEvent(int code, std::shared_ptr<void> object);
    ~ObjectPostEvent() override;

    int code() const { return code_; }
    const std::shared_ptr<void>& object() const { return object_; }

private:
    int32_t code_;
    std::shared_ptr<void> object_;
};
