// Signal messages of a recording server, as any bytes can make them, through a session into the search tabs
// as the search layout hands them over: the events, licence-plate, POS and intercom tabs' filters, their
// result texts and the intercom value split run on every one. Whatever a signal holds, no tab keeps a result
// out of time order, and every conversation the intercom tab keeps shows a value naming its two stations.
//
// Input: byte 0 chooses the command (even 0x40010040, odd 0x40010041), bytes 1-8 the time field (taken only
// whole), the rest the signal's XML text.
#include "client/search/search_events_tab.h"
#include "client/search/search_intercom_tab.h"
#include "client/search/search_plavik_tab.h"
#include "client/search/search_pos_tab.h"
#include "common/macros/signals/signal_viewer.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_callbacks.h"
#include "common/server_link/server/kova_server_dispatch.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_widgets_application.h"

#include <QComboBox>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// fontconfig keeps its configuration, loaded once when Qt first measures text, until the process ends.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

namespace {

struct SearchFuzzTabs {
    SearchFuzzTabs()
    {
        // Stations 12 and 34 chosen, so that conversations are matched against a pair.
        auto* first = intercom.form()->findChild<QComboBox*>(QStringLiteral("cbStationList1"));
        auto* second = intercom.form()->findChild<QComboBox*>(QStringLiteral("cbStationList2"));
        fuzzCheck(first != nullptr && second != nullptr);
        for (QComboBox* box : {first, second}) {
            box->addItem(QStringLiteral("12"));
            box->addItem(QStringLiteral("34"));
        }
        first->setCurrentIndex(first->findText(QStringLiteral("12")));
        second->setCurrentIndex(second->findText(QStringLiteral("34")));
        // Searches of every time, so that each signal the tabs accept goes the whole way in.
        for (CtrlSearchBasic* tab : tabs()) {
            tab->setSearchedSpanUnbounded();
        }
        session.Callbacks().onSignalViewer = [this](vms_common::kova_core_client::SignalViewer& signal) {
            for (CtrlSearchBasic* tab : tabs()) {
                tab->addSignal(signal);
            }
        };
    }

    std::vector<CtrlSearchBasic*> tabs() { return {&events, &plate, &pos, &intercom}; }

    CtrlSearchEvents events;
    CtrlSearchPlavik plate;
    CtrlSearchPOS pos;
    CtrlSearchIntercom intercom;
    vms_common::kova_core_client::TKovaServer session;
};

void searchFuzzCheckTab(CtrlSearchBasic& tab, bool conversations)
{
    std::vector<SearchResult> held;
    tab.results()->value.appendTo(held);
    fuzzCheck(held.size() == tab.results()->value.size());
    for (size_t i = 0; i < held.size(); ++i) {
        fuzzCheck(std::isfinite(held[i]->timestamp));
        fuzzCheck(i == 0 || held[i]->timestamp <= held[i - 1]->timestamp);
        fuzzCheck(held[i]->displayTextCount == 5);
        if (conversations) {
            fuzzCheck(held[i]->displayText(4).rfind("Conversation ", 0) == 0);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzWidgetsApplication();
    static SearchFuzzTabs* fuzzTabs = new SearchFuzzTabs;  // the widgets are what is costly
    static unsigned inputs = 0;

    const uint32_t command = size > 0 && (data[0] & 1) != 0 ? 0x40010041 : 0x40010040;
    vms_common::network::TNVPacket built(command);
    if (size >= 9) {
        built.addField(0x40110004, data + 1, 8, vms_common::network::NVKind::Field);
    }
    const std::string text = size > 9 ? std::string(reinterpret_cast<const char*>(data) + 9, size - 9) : std::string();
    built.addField(0x4011000D, text.c_str(), static_cast<int32_t>(text.size() + 1), vms_common::network::NVKind::Field);
    built.finish();
    // Read again as the connection reads a received message.
    auto stream = vms_common::network::makeOwnedNVStream();
    stream->write(built.stream()->memory(), static_cast<int>(built.stream()->size()));
    vms_common::network::TNVPacket received(vms_common::network::makeOwnedNVStream());
    fuzzCheck(received.setStream(std::move(stream)));
    fuzzTabs->session.Dispatch().DispatchPacket(received);

    for (CtrlSearchBasic* tab : fuzzTabs->tabs()) {
        // A tab that accepts a conversation whose value names no two stations keeps the value as it came; the
        // chosen pair never matches it, so every kept one was rewritten.
        searchFuzzCheckTab(*tab, tab == &fuzzTabs->intercom);
    }
    // Many inputs share their times: the lists are emptied now and then so they stay small.
    if (++inputs % 64 == 0) {
        for (CtrlSearchBasic* tab : fuzzTabs->tabs()) {
            tab->clearResults();
        }
    }
    return 0;
}
