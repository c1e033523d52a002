#include "common/macros/thread/macro_thread.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <stdexcept>
#include <thread>
#include <utility>

#include "common/base/text/text_conversions.h"
#include "common/macros/actions/macro_action.h"
#include "common/macros/macro/kova_macro.h"
#include "common/macros/signals/macro_signal.h"
#include "common/system/logger/logger.h"

namespace vms_common::kova_core {

OwnedSignal::OwnedSignal(TSignal* signal) : OwnedSignal(signal, [](TSignal* s) { delete s; })
{
}

OwnedSignal::OwnedSignal(TSignal* signal, Deleter deleter) : signal_(signal), deleter_(std::move(deleter))
{
    if (signal_ && !deleter_) {
        signal_ = nullptr;
        throw std::invalid_argument("OwnedSignal: a signal without deleter");
    }
}

OwnedSignal::OwnedSignal(OwnedSignal&& other) noexcept
    : signal_(std::exchange(other.signal_, nullptr)), deleter_(std::move(other.deleter_))
{
}

OwnedSignal& OwnedSignal::operator=(OwnedSignal&& other) noexcept
{
    if (this != &other) {
        reset();
        signal_ = std::exchange(other.signal_, nullptr);
        deleter_ = std::move(other.deleter_);
    }
    return *this;
}

OwnedSignal::~OwnedSignal()
{
    reset();
}

void OwnedSignal::reset()
{
    if (TSignal* signal = std::exchange(signal_, nullptr)) {
        deleter_(signal);
    }
}

void normaliseAnalyticsValue(TSignal& signal)
{
    if (signal.text != "PelmarVCA" && signal.text != "Dorsk") {
        return;
    }
    for (int i = 0; i <= 8; ++i) {
        const std::string value = signal.getValue();
        for (const char* form : {"Line ", "Zone ", "Left Object "}) {
            const std::string area = form + std::to_string(i);
            if (value.find(area) != std::string::npos) {
                signal.setValue(area);
                break;
            }
        }
    }
}

TMacroThread::TMacroThread(bool serverModeOn)
    : actionQueue(std::make_unique<kova::TSafeTypedList<TAction*>>(false)),
      actionPool(std::make_unique<kova::TObjectPool<TAction>>(1, 1)), serverMode(serverModeOn),
      sleepMs([](int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); })
{
    setName("MacroThread");
}

TMacroThread::~TMacroThread()
{
    Terminate();
    std::lock_guard<ProtectedObject<std::deque<OwnedSignal>>> locker(signalQueue);
    signalQueue.value.clear();
}

void TMacroThread::AddSignal(OwnedSignal&& signal)
{
    if (signalsDisabled || !signal) {
        return;
    }
    normaliseAnalyticsValue(*signal.get());
    OwnedSignal local(std::move(signal));
    InternalAddSignal(std::move(local));
}

void TMacroThread::InternalAddSignal(OwnedSignal&& signal)
{
    if (signalsDisabled) {
        return;
    }
    try {
        kova::TMutexLocker handOver(threadMutex);
        std::lock_guard<ProtectedObject<std::deque<OwnedSignal>>> locker(signalQueue);
        signalQueue.value.push_back(std::move(signal));
        while (signalQueue.value.size() > kMaxQueuedSignals) {
            signalQueue.value.pop_front();
        }
        SetActive(true);
    } catch (const std::exception& e) {
        vms_common::logger::Logger::instance().debugf("%s failed with exception: %s", "InternalAddSignal", e.what());
    } catch (...) {
        vms_common::logger::Logger::instance().debugf("%s failed with unknown exception", "InternalAddSignal");
    }
}

void TMacroThread::Stop()
{
    Terminate();
    macroList = nullptr;
}

OwnedSignal TMacroThread::InputKovaSignal()
{
    std::lock_guard<ProtectedObject<std::deque<OwnedSignal>>> locker(signalQueue);
    if (signalQueue.value.empty()) {
        return OwnedSignal();
    }
    OwnedSignal signal = std::move(signalQueue.value.front());
    signalQueue.value.pop_front();
    return signal;
}

size_t TMacroThread::queuedSignalCount()
{
    std::lock_guard<ProtectedObject<std::deque<OwnedSignal>>> locker(signalQueue);
    return signalQueue.value.size();
}

void TMacroThread::ProcessKovaSignalServer(OwnedSignal& signal)
{
    offerSignal(signal, "ProcessKovaSignalServer");
}

void TMacroThread::ProcessKovaSignalViewer(OwnedSignal& signal)
{
    offerSignal(signal, "ProcessKovaSignalViewer");
}

bool TMacroThread::macroChainRefuses(const std::vector<std::string>& chain, const std::string& macro)
{
    const bool again =
        std::any_of(chain.begin(), chain.end(), [&](const std::string& name) { return kova::sameText(name, macro); });
    if (!again && chain.size() < kMaxMacroChain) {
        return false;
    }
    std::string path;
    for (const std::string& name : chain) {
        path += name + " > ";
    }
    // The refusal ends the chain: one line for it.
    vms_common::logger::Logger::instance().warningf(
        again ? "MACRO: macro '%s' is not started again: it already runs in this chain (%s%s)"
              : "MACRO: macro '%s' is not started: its chain of executed macros is too long (%s%s)",
        macro.c_str(), path.c_str(), macro.c_str());
    return true;
}

void TMacroThread::offerSignal(OwnedSignal& owned, const char* what)
{
    kova::TSharedSafeTypedList<TMacro*>* macros = macroList;
    if (!macros || !owned) {
        return;
    }
    const TSignal& signal = *owned.get();
    const bool execute = signal.text == "MacroExecute";
    kova::TReadLocker reader(*macros->lock);
    for (int i = 0; i < macros->Count(); ++i) {
        TMacro* macro = (*macros)[static_cast<size_t>(i)];
        try {
            if (!macro || !macro->active || (!serverMode && macro->waiting)) {
                continue;
            }
            if (execute && kova::sameText(signal.getValue(), macro->name)) {
                if (macroChainRefuses(signal.macroChain, macro->name)) {
                    continue;
                }
                macro->runChain = signal.macroChain;
                macro->actionSink = actionSink;
                if (serverMode) {
                    macro->setStopRequested(false);
                }
                macro->runNow();
                continue;
            }
            if (serverMode &&
                ((!allProfiles && macro->profileId != activeProfileId) || (skipWaitingMacros && macro->waiting))) {
                continue;
            }
            // A signal that a macro's action raised continues that macro's chain, for the macros it starts
            // as for those a "MacroExecute" starts.
            const bool chained = !signal.macroChain.empty() && macro->expects(signal);
            if (chained && macroChainRefuses(signal.macroChain, macro->name)) {
                continue;
            }
            macro->actionSink = actionSink;
            macro->processSignal(signal);
            macro->evaluate(chained ? signal.macroChain : std::vector<std::string>());
        } catch (const std::exception& e) {
            vms_common::logger::Logger::instance().debugf("%s failed with exception: %s", what, e.what());
            break;
        } catch (...) {
            vms_common::logger::Logger::instance().debugf("%s failed with unknown exception", what);
            break;
        }
    }
}

bool TMacroThread::anyMacroWaiting()
{
    kova::TSharedSafeTypedList<TMacro*>* macros = macroList;
    if (!macros) {
        return false;
    }
    kova::TReadLocker reader(*macros->lock);
    for (const TMacro* macro : *macros) {
        if (macro && macro->waiting) {
            return true;
        }
    }
    return false;
}

void TMacroThread::resumeWaitingMacros()
{
    kova::TSharedSafeTypedList<TMacro*>* macros = macroList;
    if (!macros) {
        return;
    }
    kova::TWriteLocker writer(*macros->lock);
    for (TMacro* macro : *macros) {
        if (macro && macro->waiting) {
            macro->resumeIfDue();
        }
    }
}

void TMacroThread::runQueuedActions()
{
    kova::TMutexLocker locker(*actionQueue->lock);
    int32_t currentSequence = 0;
    bool proceed = true;
    while (actionQueue->Count() > 0) {
        TAction* action = (*actionQueue)[0];
        bool run = proceed;
        if (action && action->getSequenceId() != currentSequence) {
            sleepMs(kPollMs);
            currentSequence = action->getSequenceId();
            proceed = true;
            run = true;
        }
        if (action && run && action->executor) {
            action->proceed = true;
            action->executor(action);
            proceed = action->proceed;
        }
        actionQueue->Delete(0);
        if (action) {
            actionPool->Release(action);
        }
    }
}

void TMacroThread::Execute()
{
    if (!macroList) {
        kova::TMutexLocker handOver(threadMutex);
        SetActive(false);
        return;
    }
    OwnedSignal signal;
    if (anyMacroWaiting()) {
        resumeWaitingMacros();
        const bool stillWaiting = anyMacroWaiting();
        runQueuedActions();
        {
            kova::TMutexLocker handOver(threadMutex);
            signal = InputKovaSignal();
            if (!signal && !stillWaiting) {
                SetActive(false);
            }
        }
        if (stillWaiting) {
            sleepMs(kPollMs);
        }
    } else {
        runQueuedActions();
        kova::TMutexLocker handOver(threadMutex);
        signal = InputKovaSignal();
        if (!signal) {
            SetActive(false);
        }
    }
    if (signal && macroList) {
        if (serverMode) {
            ProcessKovaSignalServer(signal);
        } else {
            ProcessKovaSignalViewer(signal);
        }
    }
}

}  // namespace vms_common::kova_core
