#include "common/server_link/rights/operator_rights.h"

#include "common/system/crypto/crypto_ini_cipher.h"
#include "common/system/crypto/crypto_settings.h"

#include <algorithm>
#include <vector>

namespace vms_common::kova_core_client {

namespace {

// The plain text of a text from the user server: deciphered with the site set, taken as it is when it is
// not in the encrypted form, and nothing at all when it does not decipher (never read as plain text).
std::string rightsPlainText(const std::string& text)
{
    const std::optional<std::string> plain = crypto::tryDecrypt(text, crypto::KeySet::site);
    return plain ? *plain : std::string();
}

}  // namespace

OperatorRights::OperatorRights(const std::string& rightsText, const std::string& text, uint8_t givenFlag)
    : kova::TIniFile(crypto::settingsIniCipher(), false), givenFlag(givenFlag)
{
    setText(rightsPlainText(text));
    hasOwnSections = !getSections().empty();

    rightsSections = rightsSectionNames(rightsText);
    const std::vector<std::string>& names = rightsSections;
    const auto has = [&names](const char* name) { return std::find(names.begin(), names.end(), name) != names.end(); };
    live = has("Live");
    setup = has("ServerManagement") || has("ViewerManagement");
    close = has("Close");
    treeviewMultiLayouts = has("TreeviewMultiLayouts");
    treeviewLayouts = has("TreeviewLayouts");
    treeviewCameras = has("TreeviewCameras");
    treeviewCameraSequence = has("TreeviewCameraSequence");
    serverManagement = has("ServerManagement");
    viewerManagement = has("ViewerManagement");
    ptzControl = has("PTZControl");
    ptzStorePresetControl = has("PTZStorePresetControl");
    ptzToursControl = has("PTZToursControl");
    ptzTraceControl = has("PTZTraceControl");
    eventListControl = has("EventListControl");
    exportControl = has("ExportControl");
    exportImageControl = has("ExportImageControl");
    audioControl = has("AudioControl");
    keepLayoutState = has("KeepLayoutState");
    counterPanelControl = has("CounterPanelControl");
    playbackControl = has("PlaybackControl");
    exportPathSelection = has("ExportPathSelection");
    liftPrivacyMask = has("LiftPrivacyMask");
    restoreVideoWallLayout = has("RestoreVideoWallLayout");
    allowEmptyVideoExportComment = has("AllowEmptyVideoExportComment");
    deleteVideoTag = has("DeleteVideoTag");
    updateVideoTag = has("UpdateVideoTag");
}

std::vector<std::string> rightsSectionNames(const std::string& rightsText)
{
    kova::TIniFile rights(crypto::settingsIniCipher(), false);
    rights.setText(rightsPlainText(rightsText));
    return rights.getSections();
}

bool iniHasSection(const kova::TIniFile& ini, const std::string& name)
{
    const std::vector<std::string> names = ini.getSections();
    return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace vms_common::kova_core_client
