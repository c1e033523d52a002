// What the logged-in operator may do: the rights the user server hands over as ini texts, turned into
// yes/no flags that the screens consult. A right is granted when the rights text has a section of exactly
// its name (case matters), e.g. "[AudioControl]".
//
//   OperatorRights rights(rightsText, settingsText, 0);
//   if (rights.audioControl) { ... }
//   bool setupAllowed = rights.setup;   // ServerManagement or ViewerManagement
//
// The texts come encrypted with the site key set (or plain); a text that cannot be deciphered grants
// nothing. The object is also the operator's own settings ini (the second text).
#pragma once

#include "common/base/ini/ini_file.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vms_common::kova_core_client {

class OperatorRights : public kova::TIniFile {
public:
    // rightsText: the sections of the granted rights; text: the operator's own settings ini, held by
    // this object. givenFlag: the caller's value (player mode passes 1).
    OperatorRights(const std::string& rightsText, const std::string& text, uint8_t givenFlag);

    uint8_t givenFlag = 0;
    // The section names of the rights text, as read (each flag below is one of them).
    std::vector<std::string> rightsSections;
    bool live = false;  // a section "Live"
    bool hasOwnSections = false;  // the second text has a section
    bool setup = false;  // ServerManagement or ViewerManagement

    bool close = false;
    bool treeviewMultiLayouts = false;
    bool treeviewLayouts = false;
    bool treeviewCameras = false;
    bool treeviewCameraSequence = false;
    bool serverManagement = false;
    bool viewerManagement = false;
    bool ptzControl = false;
    bool ptzStorePresetControl = false;
    bool ptzToursControl = false;
    bool ptzTraceControl = false;
    bool eventListControl = false;
    bool exportControl = false;
    bool exportImageControl = false;
    bool audioControl = false;
    bool keepLayoutState = false;
    bool counterPanelControl = false;
    bool playbackControl = false;
    bool exportPathSelection = false;
    bool liftPrivacyMask = false;
    bool restoreVideoWallLayout = false;
    bool allowEmptyVideoExportComment = false;
    bool deleteVideoTag = false;
    bool updateVideoTag = false;
};

// The section names of a rights text from the user server, deciphered as the rights are (none when it
// does not decipher).
std::vector<std::string> rightsSectionNames(const std::string& rightsText);

// Whether one of the ini's section names is exactly the name (case matters).
bool iniHasSection(const kova::TIniFile& ini, const std::string& name);

}  // namespace vms_common::kova_core_client
