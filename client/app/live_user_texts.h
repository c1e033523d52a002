// LiveUserTexts: what the user server's texts and the login give the live mode's controllers: the user's
// layouts (applied once for a text the layouts still hold), the OSD styles and on-screen messages (also to
// the macro editors), the operator's name and the login role's user scheme.
//
//   viewer.userTexts().userLayoutsReceived(text);
//   viewer.userTexts().setOperatorName(login.userName);
//
// UI thread only.
#pragma once

#include <optional>
#include <string>

class TCtrlMainViewer;

class LiveUserTexts {
public:
    // The viewer outlives this part (it owns it).
    explicit LiveUserTexts(TCtrlMainViewer& viewer);

    void userLayoutsReceived(const std::string& text);
    void osdStylesReceived(const std::string& text);
    void osmConfigReceived(const std::string& text);
    void setOperatorName(const std::string& name);
    // The login's user scheme: the layouts' event list and timeline colours and the export folder.
    void setUserSchemeId(const std::string& id);
    // A logout: the next login's layouts text is applied whatever it is.
    void forgetAppliedLayouts() { appliedLayouts_.reset(); }

private:
    TCtrlMainViewer& viewer_;
    // The layouts text last applied and the layouts controller's own text right after it (none while it is
    // parsed); none after a logout.
    struct AppliedLayouts {
        std::string received;
        std::optional<std::string> result;
    };
    std::optional<AppliedLayouts> appliedLayouts_;
};
