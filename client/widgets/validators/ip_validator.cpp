/*
 * Judges address texts by walking a chain of checks that the constructor links from the flags, in
 * the fixed order loopback gate, IPv4, IPv6. A check either settles the answer itself or hands the
 * text to its successor, and the last one falls back on its own default. Both validate and reason
 * enter at first_, so the verdict and its explanation agree.
 */
#include "client/widgets/validators/ip_validator.h"

#include <QCoreApplication>

#include <arpa/inet.h>
#include <netinet/in.h>

namespace validation {

namespace {

// inet_pton stops at a NUL; a text that goes on after one is not an address.
bool ipHasNul(const std::string& text)
{
    return text.find('\0') != std::string::npos;
}

}  // namespace

bool IP4::check(const std::string& text) const
{
    in_addr address{};
    if (!ipHasNul(text) && inet_pton(AF_INET, text.c_str(), &address) == 1) {
        return true;
    }
    // False at the chain's end, since no address check has recognised the text. With flags 3,
    // "::2" fails here and goes on to the IPv6 check.
    return nextCheck(text, false);
}

bool IP6::check(const std::string& text) const
{
    in6_addr address{};
    if (!ipHasNul(text) && inet_pton(AF_INET6, text.c_str(), &address) == 1) {
        return true;
    }
    return nextCheck(text, false);
}

bool NoLocalLoopback::isLoopback(const std::string& text)
{
    const std::string prefix = text.substr(0, 3);
    return prefix == "127" || prefix == "::1";
}

bool NoLocalLoopback::check(const std::string& text) const
{
    if (isLoopback(text)) {
        return false;
    }
    return nextCheck(text, true);
}

}  // namespace validation

IPValidator::IPValidator(int flags, QObject* parent) : QValidator(parent), flags_(flags)
{
    validation::Validator* chain[3] = {};
    int links = 0;
    if (flags & RejectLoopback) {
        chain[links++] = &noLoopback_;
    }
    if (flags & IPv4) {
        chain[links++] = &ip4_;
    }
    if (flags & IPv6) {
        chain[links++] = &ip6_;
    }
    // With flags 5 links is 2: the gate's next becomes ip4_, whose own next stays null and ends
    // the chain.
    for (int i = 0; i + 1 < links; ++i) {
        chain[i]->next = chain[i + 1];
    }
    if (links > 0) {
        first_ = chain[0];
        last_ = chain[links - 1];
    }
}

QValidator::State IPValidator::validate(QString& input, int& position) const
{
    const std::string text = input.toUtf8().toStdString();
    const bool accepted = first_ && first_->check(text);
    return accepted ? Acceptable : Intermediate;
}

QString IPValidator::reason(const QString& text) const
{
    const std::string bytes = text.toUtf8().toStdString();
    if (first_ != nullptr && first_->check(bytes)) {
        return QString();
    }
    if ((flags_ & RejectLoopback) != 0 && validation::NoLocalLoopback::isLoopback(bytes)) {
        return QCoreApplication::translate("IPValidator",
                                           "A loopback address (127.x.x.x, ::1) is this computer itself: enter the "
                                           "address of the other machine");
    }
    if ((flags_ & IPv4) != 0 && (flags_ & IPv6) == 0) {
        return QCoreApplication::translate("IPValidator",
                                           "Not an IPv4 address: four numbers from 0 to 255 with dots between them, "
                                           "such as 192.168.1.20");
    }
    return QCoreApplication::translate("IPValidator", "Not an IP address, such as 192.168.1.20");
}
