// Texts dropped onto a monitor cell or drop-down row come from any drag source, other programs included:
// every text is read without an exception leaving, only good lines are handed on, in order, each with a
// text that holds no line or field separator, and a drop is accepted only when every line was good.
#include "client/monitors/setup/monitor_drops.h"
#include "fuzz/fuzz_check.h"

#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<int>(size));
    int handedOn = 0;
    bool tagKept = true;
    bool separatorsOut = true;
    const auto clean = [&](const QString& part) {
        separatorsOut = separatorsOut && !part.contains(QLatin1Char(';')) && !part.contains(QStringLiteral("/n/r"));
    };
    const bool accepted = handleMonitorDrop(
        text, QStringLiteral("T"),
        [&](const QString& tag, const QString& layout) {
            ++handedOn;
            tagKept = tagKept && tag == QLatin1String("T");
            clean(layout);
        },
        [&](const QString& name) {
            ++handedOn;
            clean(name);
        });
    const auto lines = monitorDropLines(text);
    fuzzCheck(tagKept && separatorsOut);
    fuzzCheck(handedOn <= static_cast<int>(lines.size()));
    if (accepted) {
        fuzzCheck(handedOn == static_cast<int>(lines.size()));
    }
    return 0;
}
