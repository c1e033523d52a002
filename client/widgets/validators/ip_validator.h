// Tells whether an input holds a usable server or device address. It never refuses keystrokes: a text is
// Acceptable or Intermediate, and the owning form reads the input's acceptable-input state.
//
// The decision is a chain of checks, linked by the flags: the loopback gate first (flag 4: texts beginning
// with "127" or "::1" fail), then the address checks (flag 1 IPv4, flag 2 IPv6), which are alternatives. The
// client uses 5 (IPv4, no loopback). Addresses are read by the system's inet_pton, which refuses leading
// zeros ("01.2.3.4") and blanks.
#pragma once

#include <QValidator>

#include <string>

namespace validation {

class Validator {
public:
    virtual bool check(const std::string& text) const = 0;

    const Validator* next = nullptr;  // not owned

protected:
    ~Validator() = default;
    // The rest of the chain's answer, or the given answer at its end.
    bool nextCheck(const std::string& text, bool atEnd) const { return next ? next->check(text) : atEnd; }
};

// Accepts an IPv4 address, else asks the next check.
class IP4 : public Validator {
public:
    bool check(const std::string& text) const override;
};

// Accepts an IPv6 address, else asks the next check.
class IP6 : public Validator {
public:
    bool check(const std::string& text) const override;
};

// Refuses a text beginning with "127" or "::1", else asks the next check (accepts at the chain's end).
class NoLocalLoopback : public Validator {
public:
    bool check(const std::string& text) const override;
    // Whether the text begins with "127" or "::1".
    static bool isLoopback(const std::string& text);
};

}  // namespace validation

class IPValidator : public QValidator {
public:
    static constexpr int IPv4 = 1;
    static constexpr int IPv6 = 2;
    static constexpr int RejectLoopback = 4;

    explicit IPValidator(int flags, QObject* parent = nullptr);

    // Acceptable when the chain accepts the text, otherwise Intermediate (an empty chain accepts nothing).
    // Changes neither the text nor the position.
    State validate(QString& input, int& position) const override;
    // Why the text is not acceptable, for the operator: a loopback address the gate refuses names this
    // computer; any other text is no address of the kinds the flags allow. Empty when it is acceptable.
    QString reason(const QString& text) const;

private:
    validation::NoLocalLoopback noLoopback_;
    validation::IP4 ip4_;
    validation::IP6 ip6_;
    const validation::Validator* first_ = nullptr;
    const validation::Validator* last_ = nullptr;
    int flags_ = 0;
};
