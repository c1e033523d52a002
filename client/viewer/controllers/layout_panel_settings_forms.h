// The settings of the layout manager's panel kinds as the layout controller sees them, one form a group of
// settings: the controller fills a group from the selected panel, reads it back and acts on its callbacks
// (each may be empty). The layout manager hands each group out.
//
//   manager.buttonSettings().onButtonTypeChanged = [&] { ... };
//   manager.buttonSettings().setButtonType(button->buttonType);
//
// UI thread only.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>

struct CounterConfigInfo;

namespace vms_common::kova_core_client {
class TDeviceSettingsList;
}

// The source of the video kinds: the location and device lists, the OSD style and the on-screen message.
class TfoLayoutDeviceSettings {
public:
    virtual ~TfoLayoutDeviceSettings() = default;

    // Not owned; the location and device lists follow it.
    virtual void setDeviceList(vms_common::kova_core_client::TDeviceSettingsList* devices) = 0;
    virtual void setDevice(uint64_t serverId, int deviceId) = 0;
    // The device chosen in the location and device lists; 0 when none.
    virtual uint64_t getServerId() const = 0;
    virtual int getDeviceId() const = 0;
    virtual void setOsdStyle(int id) = 0;
    virtual int getOsdStyle() const = 0;
    virtual void setOsm(const std::string& id) = 0;
    virtual std::string getOsm() const = 0;

    std::function<void()> onDeviceChanged;
    std::function<void()> onEditOsdStyles;
    std::function<void()> onOsdStyleChanged;
    std::function<void()> onEditOsm;
    std::function<void()> onOsmChanged;
};

// How the picture of a video kind fills its panel.
class TfoLayoutVideoFitSettings {
public:
    virtual ~TfoLayoutVideoFitSettings() = default;

    virtual void setVideoFit(int mode) = 0;
    virtual int getVideoFit() const = 0;

    std::function<void()> onVideoFitChanged;
};

// The dewarping panel's projection and whether its source circle is drawn.
class TfoLayoutDewarpSettings {
public:
    virtual ~TfoLayoutDewarpSettings() = default;

    virtual void setDewarpType(const std::string& type) = 0;
    virtual std::string getDewarpType() const = 0;
    virtual void setDewarpVisualization(bool on) = 0;
    virtual bool isDewarpVisualization() const = 0;

    std::function<void()> onDewarpTypeChanged;
    std::function<void()> onDewarpVisualizationChanged;
};

// The button panel: its type, alignment, captions, font and macro.
class TfoLayoutButtonSettings {
public:
    virtual ~TfoLayoutButtonSettings() = default;

    virtual void setButtonType(int type) = 0;
    virtual int getButtonType() const = 0;
    // The alignment list's current row: "Left", "Center", "Right".
    virtual void setButtonAlignmentIndex(int index) = 0;
    virtual int getButtonAlignmentIndex() const = 0;
    virtual void setButtonCaption(const std::string& caption) = 0;
    virtual std::string getButtonCaption() const = 0;
    virtual void setButtonSubCaption(const QString& caption) = 0;
    virtual QString getButtonSubCaption() const = 0;
    virtual void setButtonFont(const QFont& font) = 0;
    virtual QFont buttonFont() const = 0;
    virtual void setButtonFontColour(const QColor& colour) = 0;
    virtual QColor buttonFontColour() const = 0;

    std::function<void()> onButtonTypeChanged;
    std::function<void()> onButtonFontChanged;
    std::function<void()> onButtonColourChanged;
    std::function<void()> onButtonAlignmentChanged;
    std::function<void()> onButtonCaptionChanged;
    std::function<void()> onEditMacro;
};

// The HTML panel's source (a folder or an address) and its reloading.
class TfoLayoutHtmlSettings {
public:
    virtual ~TfoLayoutHtmlSettings() = default;

    virtual void setHtmlFolder(const std::string& folder) = 0;
    virtual std::string getHtmlFolder() const = 0;
    virtual void setHtmlUrl(const std::string& url) = 0;
    virtual std::string getHtmlUrl() const = 0;
    // Not a number: 0.
    virtual void setReloadTimeout(int seconds) = 0;
    virtual uint32_t getReloadTimeout() const = 0;
    virtual void setReloadActive(bool on) = 0;
    virtual bool isReloadActive() const = 0;

    std::function<void()> onHtmlFolderChanged;
    std::function<void()> onReloadTimeoutChanged;
    std::function<void()> onReloadActiveChanged;
    std::function<void()> onHtmlUrlChanged;
};

// The counter panel's refresh, offset, counting period and events.
class TfoLayoutCounterSettings {
public:
    virtual ~TfoLayoutCounterSettings() = default;

    // Shown without sending anything back.
    virtual void setCounterSettings(const CounterConfigInfo& settings) = 0;

    std::function<void(const CounterConfigInfo& settings)> onCounterSettingsChanged;
};
