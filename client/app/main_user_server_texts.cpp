#include "client/app/main_user_server_texts.h"

#include "client/app/ctrl_main.h"
#include "client/app/ctrl_main_viewer.h"
#include "client/app/live_user_texts.h"
#include "client/app/setup/setup_settings_bar_ctrl.h"
#include "client/config/controllers/config_ctrl_registry.h"
#include "client/viewer/controllers/layout_controller.h"
#include "common/server_link/userserver/user_server_connection.h"
#include "common/system/logger/logger.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <utility>

using vms_common::kova_core_client::UserTextSlot;

MainUserServerTexts::MainUserServerTexts(TCtrlMain& main, Post post) : main_(main), post_(std::move(post))
{
}

void MainUserServerTexts::bind(vms_common::kova_core_client::TCtrlUserServerConnection& link)
{
    link.onMapImage = [this](const std::string& name, const uint8_t* data, int32_t size) {
        mapImageReceived(name, data, size);
    };
    link.onLayoutNameChecked = [this](bool unique) { processLayoutNameIsUnique(unique); };
    link.setUserTextListener(UserTextSlot::OsdStyles, [this](const std::string& text) { osdStyleReceived(text); });
    link.setUserTextListener(UserTextSlot::OnScreenMessages, [this](const std::string& text) { OSMReceived(text); });
    link.setUserTextListener(UserTextSlot::Layouts, [this](const std::string& text) { userLayoutsReceived(text); });
    link.setUserTextListener(UserTextSlot::DeviceSequence,
                             [this](const std::string& text) { deviceSequenceInifileReceived(text); });
    link.setUserTextListener(UserTextSlot::ViewerText, [this](const std::string& text) { operatorNameReceived(text); });
    link.onLayoutsReceived = [this] { post_([this] { applyUserLayoutsToConfigs(); }); };
}

void MainUserServerTexts::mapImageReceived(const std::string& name, const uint8_t* data, int32_t size)
{
    auto image = std::make_shared<std::pair<std::string, QByteArray>>(
        name, data && size > 0 ? QByteArray(reinterpret_cast<const char*>(data), size) : QByteArray());
    post_([this, image] {
        TCtrlMainViewer* viewer = main_.viewer();
        if (viewer && viewer->ctrlLayout) {
            viewer->ctrlLayout->mapActions().setMapImage(image->first, image->second);
        }
    });
}

void MainUserServerTexts::deviceSequenceInifileReceived(const std::string& text)
{
    auto copy = std::make_shared<std::string>(text);
    post_([this, copy] {
        if (TCtrlMainViewer* viewer = main_.viewer()) {
            viewer->ctrlLayout->cameraSequences().setDeviceGroupsText(*copy);
        }
    });
}

void MainUserServerTexts::userLayoutsReceived(const std::string& text)
{
    auto copy = std::make_shared<std::string>(text);
    post_([this, copy] {
        if (TCtrlMainViewer* viewer = main_.viewer()) {
            viewer->userTexts().userLayoutsReceived(*copy);
        }
    });
}

void MainUserServerTexts::OSMReceived(const std::string& text)
{
    auto copy = std::make_shared<std::string>(text);
    post_([this, copy] {
        if (TCtrlMainViewer* viewer = main_.viewer()) {
            viewer->userTexts().osmConfigReceived(*copy);
        }
    });
}

void MainUserServerTexts::osdStyleReceived(const std::string& text)
{
    auto copy = std::make_shared<std::string>(text);
    post_([this, copy] {
        if (TCtrlMainViewer* viewer = main_.viewer()) {
            viewer->userTexts().osdStylesReceived(*copy);
        }
    });
}

void MainUserServerTexts::processLayoutNameIsUnique(bool unique)
{
    // The user server's answer reaches whichever name dialog is open; none open: nothing to take it.
    post_([this, unique] {
        vms_common::logger::Logger::instance().debugf("Layout name is unique: %s", unique ? "true" : "false");
        if (TCtrlMainViewer* viewer = main_.viewer()) {
            viewer->ctrlLayout->editor().setNameDialogAccept(unique);
        }
    });
}

void MainUserServerTexts::operatorNameReceived(const std::string& text)
{
    // The link's receiving thread: the name is handed over like the other texts.
    auto copy = std::make_shared<std::string>(text);
    post_([this, copy] {
        if (TCtrlMainViewer* viewer = main_.viewer()) {
            viewer->userTexts().setOperatorName(*copy);
        }
    });
}

void MainUserServerTexts::applyUserLayoutsToConfigs()
{
    ConfigCtrlRegistry& registry = ConfigCtrlRegistry::instance();
    const QString layouts = QString::fromStdString(main_.userServer().userText(UserTextSlot::Layouts));
    for (int kind : {1, 2, 10, 11}) {
        registry.loadUserSettings(layouts, kind);
    }
    main_.settingsBar().setModified(false);
}
