// What the VCA search tab needs of the analytics rule-set editor: the camera's rule sets shown in a list on
// the tab's form, the chosen rule set's file name for the request, fine-tuning in a modal dialog whose Save
// the tab enables after the first change, and the writing back or reloading of the camera's configuration.
// makeSearchVcaEditor gives the client's editor (the analytics setup's controller, rule-set list and edit
// dialog); tests give a recording one.
//
//   std::unique_ptr<ISearchVcaEditor> editor = makeSearchVcaEditor();
//   editor->onChanged = [&] { if (editor->dialogVisible()) editor->setSaveEnabled(true); };
//   editor->onFineTune = [&] { editor->runDialog() ? editor->saveRuleSets() : editor->reloadDevice(); };
//   editor->init(form->ruleSetsFrame());
//   editor->setDevice(serverId, deviceId, true);   // loads the camera's rule sets through its server
//
// UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class IVcaObjects;
class QWidget;

namespace vms_common::network {
class HttpRequestPayload;
}
namespace vms_common::kova_core_client {
class IMediaService;
class TKovaServerList;
}  // namespace vms_common::kova_core_client

class ISearchVcaEditor {
public:
    virtual ~ISearchVcaEditor() = default;

    // Puts the rule-set list into the frame's layout (the frame owns it from then on) and builds the editor
    // into the edit dialog.
    virtual void init(QWidget* ruleSetsFrame) = 0;
    // Not owned; the editor's HTTP requests go through the shown camera's server of this list.
    virtual void setServerList(vms_common::kova_core_client::TKovaServerList* servers) = 0;
    virtual void setMediaService(std::weak_ptr<vms_common::kova_core_client::IMediaService> mediaService) = 0;
    // Shows the camera on the editor; another camera empties the rule sets. With load, reads the camera's
    // configuration; zero ids empty it and forget the camera.
    virtual void setDevice(uint64_t serverId, int32_t deviceId, bool load) = 0;
    // Reads the shown camera's configuration again (unsaved changes go); without one empties it all.
    virtual void reloadDevice() = 0;
    // Writes the rule sets and settings to the shown camera; nothing without one.
    virtual void saveRuleSets() = 0;
    // The chosen rule set's file name; empty when none is chosen.
    virtual std::string selectedRuleSetFileName() const = 0;
    // A recording server's HTTP reply; taken (true) only when it is the shown camera's server.
    virtual bool handleReply(uint64_t serverId, vms_common::network::HttpRequestPayload& reply) = 0;
    // The editor's own preview shows its picture again.
    virtual void refreshPanel() = 0;
    // The shapes a read-only preview draws; null when there are none.
    virtual IVcaObjects* objects() = 0;
    // Whether the tab's preview shows video; the rule-set list enables itself only then (at its next update).
    virtual void setVideoAvailable(bool available) = 0;
    // Save disabled, then the edit dialog modally; true when it ended with Save.
    virtual bool runDialog() = 0;
    virtual void setSaveEnabled(bool enabled) = 0;
    virtual bool dialogVisible() const = 0;

    // After every change of the rule sets or settings the editor holds; may be empty.
    std::function<void()> onChanged;
    // The rule-set list's "Edit rule set"; may be empty.
    std::function<void()> onFineTune;
};

// The client's editor.
std::unique_ptr<ISearchVcaEditor> makeSearchVcaEditor();
