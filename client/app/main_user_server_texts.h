// MainUserServerTexts: the settings texts the user server sends (map images, camera sequences, user
// layouts, on-screen messages, OSD styles, the operator's name, the answer about a layout name) handed to the
// live mode on the UI thread, and the user layouts loaded into the configurations when they arrive.
//
//   MainUserServerTexts texts(main, [&](std::function<void()> f) { postToUi(std::move(f)); });
//   texts.bind(link);                        // the link's listeners
//   texts.userLayoutsReceived(text);         // any thread: copied and posted
//
// The ...Received calls come on the link's receiving thread: each copies what it got and posts the rest to
// the UI thread, where it runs only while the main controller lives (the poster sees to it).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class TCtrlMain;

namespace vms_common::kova_core_client {
class TCtrlUserServerConnection;
}

class MainUserServerTexts {
public:
    using Post = std::function<void(std::function<void()>)>;

    // `main` outlives this object; `post` runs a function on the UI thread while `main` lives.
    MainUserServerTexts(TCtrlMain& main, Post post);

    // Listens to the link's texts, its map images, its layout-name answers and its layouts' arrival.
    void bind(vms_common::kova_core_client::TCtrlUserServerConnection& link);

    void mapImageReceived(const std::string& name, const uint8_t* data, int32_t size);
    void deviceSequenceInifileReceived(const std::string& text);
    void userLayoutsReceived(const std::string& text);
    void OSMReceived(const std::string& text);
    void osdStyleReceived(const std::string& text);
    void processLayoutNameIsUnique(bool unique);
    void operatorNameReceived(const std::string& text);
    // UI thread: the user server's layouts text into the configurations of kinds 1, 2, 10 and 11; the
    // settings bar then holds nothing changed.
    void applyUserLayoutsToConfigs();

private:
    TCtrlMain& main_;
    Post post_;
};
