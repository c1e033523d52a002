// The servers' export handle as a mock, for the export controller's parts tested on their own.
#pragma once

#include "common/model/devices/device_settings_list.h"
#include "common/recorded_video/export/storage_export.h"
#include "common/system/datetime/date_time.h"

#include <cstdint>
#include <string>

#include <gmock/gmock.h>

namespace export_test {

// Stands in for the servers' export handle: each method records its calls and answers as the test
// scripted it with ON_CALL or EXPECT_CALL, so no server is needed. The override in each
// declaration makes a signature change in the interface a compile error here.
class MockStorageExport : public vms_common::kova_core_client::IStorageExport {
public:
    MOCK_METHOD(void, addExportDevices, (const vms_common::kova_core_client::TDeviceSettingsList&, int32_t),
                (override));
    MOCK_METHOD(bool, addExportDevice, (uint64_t, int32_t, int32_t), (override));
    MOCK_METHOD(void, removeExportDevices, (int32_t), (override));
    // Unscripted, this returns a null pointer. A list handed out through Return stays owned by the
    // test and must outlive the calls that use it.
    MOCK_METHOD(vms_common::kova_core_client::TDeviceSettingsList*, getDeviceList, (), (override));
    MOCK_METHOD(void, requestExportDataSize, (const kova::TDateTime&, const kova::TDateTime&), (override));
    MOCK_METHOD(void, requestExportRange, (), (override));
    // Gives 0 for every argument until a test sets a size.
    MOCK_METHOD(uint64_t, getExportDataSize, (uint64_t), (override));
    MOCK_METHOD(std::string, getServerDescription, (uint64_t), (override));
    MOCK_METHOD(kova::TDateTime, getExportRangeStart, (uint64_t), (override));
    MOCK_METHOD(kova::TDateTime, getExportRangeEnd, (uint64_t), (override));
    MOCK_METHOD(void, startExport, (const kova::TDateTime&, const kova::TDateTime&), (override));
    MOCK_METHOD(void, stopExport, (), (override));
    // False unless scripted, so starting an export on the mock doesn't by itself turn this true.
    MOCK_METHOD(bool, isServerExporting, (uint64_t), (override));
    MOCK_METHOD(bool, isDeviceExporting, (uint64_t, int32_t), (override));
    MOCK_METHOD(vms_common::kova_core_client::DeviceRecordingInfo, getDeviceRecordingInfo, (uint64_t, int32_t),
                (override));
};

}  // namespace export_test
