// Typing into the titled IP address field, which validates, restyles and signals on every change, against
// a bare line edit holding the same validator: what the field's per-keystroke work costs on top of Qt's
// own editing. Each run types 10,010 keystrokes: an address and the backspaces that erase it, 455 times.
#include "client/widgets/inputs/titled_line_edit.h"

#include "bench/bench_offscreen_app.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kIpBenchRounds = 455;

struct IpBenchKey {
    int key;
    QString text;
};

std::vector<IpBenchKey> ipBenchKeystrokes()
{
    const QString address = QStringLiteral("192.168.100.200");
    std::vector<IpBenchKey> keys;
    for (int round = 0; round < kIpBenchRounds; ++round) {
        for (const QChar c : address) {
            keys.push_back({c == QLatin1Char('.') ? int(Qt::Key_Period) : int(Qt::Key_0) + c.digitValue(), c});
        }
        for (int i = 0; i < address.size(); ++i) {
            keys.push_back({Qt::Key_Backspace, QString()});
        }
    }
    return keys;
}

void ipBenchType(QLineEdit* input, const std::vector<IpBenchKey>& keys)
{
    for (const IpBenchKey& k : keys) {
        QKeyEvent press(QEvent::KeyPress, k.key, Qt::NoModifier, k.text);
        QApplication::sendEvent(input, &press);
        QKeyEvent release(QEvent::KeyRelease, k.key, Qt::NoModifier, k.text);
        QApplication::sendEvent(input, &release);
    }
}

void BM_IpEditKeystrokes(benchmark::State& state)
{
    benchOffscreenApplication("widgets_bench");
    IpEdit field;
    field.show();
    int validSignals = 0;
    QObject::connect(&field, &LineEdit::inputValueChanged, [&](bool valid) { validSignals += valid ? 1 : 0; });
    const std::vector<IpBenchKey> keys = ipBenchKeystrokes();
    for (auto _ : state) {
        ipBenchType(field.input(), keys);
    }
    if (!field.input()->text().isEmpty() || validSignals == 0) {
        state.SkipWithError("the keystrokes did not reach the field");
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size()));
}
BENCHMARK(BM_IpEditKeystrokes)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The reference: Qt's line edit with the field's own validator, checking acceptability once per change as
// a form would.
void BM_BareLineEditKeystrokes(benchmark::State& state)
{
    benchOffscreenApplication("widgets_bench");
    IpEdit source;  // only lends its validator
    QLineEdit input;
    input.setValidator(source.input()->validator());
    input.show();
    int acceptable = 0;
    QObject::connect(&input, &QLineEdit::textChanged, [&] { acceptable += input.hasAcceptableInput() ? 1 : 0; });
    const std::vector<IpBenchKey> keys = ipBenchKeystrokes();
    for (auto _ : state) {
        ipBenchType(&input, keys);
    }
    if (!input.text().isEmpty() || acceptable == 0) {
        state.SkipWithError("the keystrokes did not reach the line edit");
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size()));
}
BENCHMARK(BM_BareLineEditKeystrokes)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace
