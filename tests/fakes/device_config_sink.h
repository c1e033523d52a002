// A device configuration controller (kind 3) that only keeps the records it is given and counts the
// times, for the tests and benchmarks of the setup mode's device publishing.
//
//   vexor::fakes::DeviceConfigSink sink;
//   admin.setDeviceConfigCtrl(&sink);      // ...publish...
//   EXPECT_EQ(sink.published, 1);
#pragma once

#include "client/config/layout_records.h"
#include "client/views/generic/config_ctrl.h"

#include <memory>
#include <string>
#include <vector>

namespace vexor::fakes {

class DeviceConfigSink : public IConfigCtrl {
public:
    AbstractBaseModel* configurationModel() override { return nullptr; }
    int configurationType() const override { return 3; }
    void add(const QString&) override {}
    void remove(const QString&, bool, bool) override {}
    void copy(const QString&, const QString&, bool) override {}
    QVariant data(const QString&, const std::string&, bool) override { return QVariant(); }
    QVariant data(const QModelIndex&, const std::string&, bool) override { return QVariant(); }
    void setData(const QString&, const std::string&, const QVariant&, bool, bool) override {}
    void setData(const QModelIndex&, const std::string&, const QVariant&, bool, bool) override {}
    QModelIndexList childIndexes(const QString&, bool) override { return {}; }
    Record createConfig() override { return std::make_shared<vms_common::config::DeviceConfig>(); }
    void setConfigs(const std::vector<Record>& records) override
    {
        kept = records;
        ++published;
    }

    std::vector<Record> kept;
    int published = 0;
};

}  // namespace vexor::fakes
