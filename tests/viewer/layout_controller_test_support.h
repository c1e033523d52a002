// Shared pieces of the layout controller's tests: a monitor as the monitor list will give it, with a window
// and a layout area, recording what the controller asked of it.
#pragma once

#include "client/viewer/controllers/layout_monitor_view.h"
#include "client/viewer/layouts/layout.h"
#include "common/network/nvpacket/nvpacket.h"
#include "tests/network/nvpacket_golden.h"

#include <QGridLayout>
#include <QWidget>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace controller_test {

// A monitor as the monitor list would give it: a window with a layout area, and what the controller asked.
class ControllerTestMonitor : public ILayoutMonitorView {
public:
    // The list is held by reference and select() walks it through that reference, so it has to
    // outlive the calls made on the monitor. Construction appends the monitor itself, which lets a
    // test pass the same vector to several monitors and get them as one group.
    ControllerTestMonitor(std::vector<ControllerTestMonitor*>& all, std::string name, int kind, bool primary = false)
        : all_(all), name_(std::move(name)), kind_(kind), primary_(primary)
    {
        window_.setLayout(new QGridLayout);
        area_.setLayout(new QGridLayout);
        // Adding area_ to the window's layout also makes it a Qt child of window_, although both
        // are plain members here. The destructor undoes that link.
        window_.layout()->addWidget(&area_);
        all_.push_back(this);
    }
    ~ControllerTestMonitor() override
    {
        // The layout is not owned and may live longer than the monitor, so it is told to drop its
        // container while area_ still exists.
        if (layout_ != nullptr) {
            layout_->setContainer(nullptr);
        }
        // A QWidget deletes its children, and area_ is a member that must not be deleted that way.
        // Without a parent its lifetime follows the member order alone.
        area_.setParent(nullptr);
    }

    int32_t kind() const override { return kind_; }
    bool isActive() const override { return active; }
    bool isSelected() const override { return selected; }
    bool isPrimary() const override { return primary_; }
    bool isHidden() const override { return hidden; }
    void select() override
    {
        // Selection is exclusive within the shared list: with monitors A and B, B.select() sets B
        // and clears A in the same pass.
        for (ControllerTestMonitor* monitor : all_) {
            monitor->selected = monitor == this;
        }
    }
    std::string name() const override { return name_; }
    std::string tag() const override { return "tag-" + name_; }
    std::string identifier() const override { return "id-" + name_; }
    std::string address() const override { return address_; }
    int number() const override { return number_; }
    bool send(vms_common::network::TNVPacket& packet) override
    {
        // The bytes are taken at the moment of the call, so a test can compare them after the
        // packet itself is gone. The result is always success.
        sent.push_back(vexor::test::golden::bytesOf(packet));
        return true;
    }
    TLayout* layout() const override { return layout_; }
    void setLayout(TLayout* layout) override { layout_ = layout; }
    TLayout* previousLayout() const override { return previous; }
    // Takes the layout current at the time of the call, which is null if none was set; a later
    // setLayout() does not change it.
    void setOriginalLayout() override { original = layout_; }
    // The interface's getters are const but hand out widgets that can be changed, hence the cast
    // on the member.
    QWidget* layoutContainer() const override { return const_cast<QWidget*>(&area_); }
    QScrollArea* layoutScrollArea() const override { return nullptr; }
    QWidget* window() const override { return const_cast<QWidget*>(&window_); }
    TFullScreenLayout* fullScreenLayout() const override { return fullScreen; }
    void layoutChanged() override { ++layoutChanges; }
    void reportChanged() override { ++reports; }

    // The public fields are the test's inputs and records: it sets the state before calling the
    // controller and reads the counters and sent bytes afterwards.
    bool active = true;
    bool selected = false;
    bool hidden = false;
    std::string address_ = "10.0.0.9";
    int number_ = 1;
    TLayout* previous = nullptr;
    TLayout* original = nullptr;
    TFullScreenLayout* fullScreen = nullptr;  // Not owned.
    int layoutChanges = 0;
    int reports = 0;
    std::vector<std::vector<uint8_t>> sent;

private:
    std::vector<ControllerTestMonitor*>& all_;
    std::string name_;
    int kind_;
    bool primary_;
    TLayout* layout_ = nullptr;
    QWidget window_;
    QWidget area_;
};

}  // namespace controller_test
