// Readers under the list's shared lock while the recording-server link replaces the list's contents under
// the exclusive lock; run under the thread sanitizer (build option VEXOR_SANITIZE=thread) it must stay
// silent.
#include "common/model/devices/device_settings_list.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "common/base/threads/thread_locks.h"

using vms_common::kova_core::TDeviceSettings;
using vms_common::kova_core_client::TDeviceSettingsList;

namespace {

void fill(TDeviceSettingsList& list, int count, const std::string& prefix)
{
    for (int i = 1; i <= count; ++i) {
        auto* record = new TDeviceSettings();
        record->serverId = 1;
        record->id->setValue(i);
        record->CameraName->setText(prefix + " " + std::to_string(count - i));
        record->CameraAddress->setText("10.0.0." + std::to_string(i));
        list.add(record);
    }
}

}  // namespace

TEST(DeviceListConcurrency, ReadersWhileWriterReplacesContents)
{
    TDeviceSettingsList client(true, true);
    TDeviceSettingsList first(true, true);
    TDeviceSettingsList second(true, true);
    fill(client, 10, "start");
    fill(first, 20, "first");
    fill(second, 15, "second");

    std::atomic<bool> done{false};
    std::atomic<long> reads{0};
    std::vector<std::thread> threads;
    for (int r = 0; r < 3; ++r) {
        threads.emplace_back([&] {
            while (!done.load()) {
                client.lockShared();
                std::size_t length = 0;
                for (int i = 0; i < client.count(); ++i) {
                    length += client.get(i)->getDisplayName().size();
                }
                const TDeviceSettings* found = client.find(1, 3);
                if (found != nullptr) {
                    length += found->CameraAddress->getText().size();
                }
                length += static_cast<std::size_t>(client.currentId() + 1);
                client.unlockShared();
                reads.fetch_add(length > 0 ? 1 : 0);
            }
        });
    }
    // Another screen sorts its own list meanwhile: the process-wide direction changes under the copies.
    threads.emplace_back([&] {
        TDeviceSettingsList screen(true, false);
        fill(screen, 5, "screen");
        for (int k = 0; !done.load(); ++k) {
            screen.sortByName(k % 2 == 0);
        }
    });
    // A change message updates a record of the incoming list under that record's own lock.
    threads.emplace_back([&] {
        const std::string list = first.get(0)->toColonList();
        while (!done.load()) {
            first.get(0)->fromColonList(list);
        }
    });

    for (int k = 0; k < 16; ++k) {
        TDeviceSettingsList& incoming = k % 2 == 0 ? first : second;
        client.lock();
        client.copyFrom(incoming);
        client.unlock();
    }
    // Let the readers see the final contents at least once before stopping.
    const long before = reads.load();
    while (reads.load() < before + 3) {
        std::this_thread::yield();
    }
    done = true;
    for (std::thread& thread : threads) {
        thread.join();
    }

    client.lockShared();
    EXPECT_EQ(client.count(), 15);
    client.unlockShared();
}
