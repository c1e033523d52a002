// Hands a function to the thread of one receiving object. Any thread posts; the receiver runs the function
// in its customEvent when the event is delivered, in posting order for posts from one thread:
//
//   postFunction(page, [page, rows = std::move(rows)] { page->showRows(rows); });   // from a REST thread
//
// The receiver hands its custom events to FunctionEvent::dispatch; FunctionEventReceiver
// (function_event_receiver.h) is the base that does so.
//
// A receiver destroyed before delivery never runs the function: Qt drops events posted to a deleted object,
// and the event, with the function and what it captured, is destroyed unrun.
#pragma once

#include <QEvent>

#include <functional>

class QObject;

class FunctionEvent : public QEvent {
public:
    // Qt event type of every FunctionEvent. A posted program message of code 0 has the same type; the two
    // are told apart by their class.
    static constexpr QEvent::Type kType = static_cast<QEvent::Type>(1000);

    explicit FunctionEvent(std::function<void()> function);
    ~FunctionEvent() override;

    // Runs the function once. An exception is caught and logged ("%s failed with exception: %s"); an empty
    // function is skipped with a log line.
    void run();

    // When the event is a FunctionEvent: runs it, marks it accepted and returns true. False for every other
    // event, including a posted message that shares the type.
    static bool dispatch(QEvent* event);

private:
    std::function<void()> function_;
};

// Posts the function to the receiver's thread; callable from any thread. False, and nothing posted, when
// the receiver is null.
bool postFunction(QObject* receiver, std::function<void()> function, int priority = Qt::NormalEventPriority);
