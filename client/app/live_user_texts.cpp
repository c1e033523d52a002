// The user's texts and the login's names applied to the live mode's controllers.
#include "client/app/live_user_texts.h"

#include "client/app/ctrl_main_viewer.h"
#include "client/viewer/controllers/event_list_controller.h"
#include "client/viewer/controllers/live_controls_controller.h"
#include "client/viewer/controllers/video_tag_layout_controller.h"
#include "client/viewer/styles/osd_style_ctrl.h"
#include "client/viewer/styles/osm_ctrl.h"
#include "common/system/logger/logger.h"

LiveUserTexts::LiveUserTexts(TCtrlMainViewer& viewer) : viewer_(viewer)
{
}

void LiveUserTexts::userLayoutsReceived(const std::string& text)
{
    // A login hands the same text twice (the user server's text, then the applying of the user): the second
    // is skipped while that text is still being parsed, or the layouts are still as applying it left them.
    // Any change since (an edit, a save, a logout) applies the text again. The comparison builds no layout's
    // panels: a layout built now, before the user is applied and its servers are known, would keep the
    // content it could not restore.
    if (appliedLayouts_ && appliedLayouts_->received == text) {
        bool unchanged = viewer_.ctrlLayout->layoutsStore().parsing();
        if (!unchanged && appliedLayouts_->result) {
            std::string current;
            viewer_.ctrlLayout->heldLayoutsText(current);
            unchanged = current == *appliedLayouts_->result;
        }
        if (unchanged) {
            vms_common::logger::Logger::instance().debug(
                "Layouts text unchanged since it was applied: not applied again");
            return;
        }
    }
    viewer_.ctrlEventList->setLayout(nullptr);
    appliedLayouts_.emplace();
    appliedLayouts_->received = text;
    // A large text is applied later, from the event loop: what it left is taken then.
    viewer_.ctrlLayout->layoutsStore().onApplied = [this] {
        if (appliedLayouts_) {
            std::string result;
            viewer_.ctrlLayout->heldLayoutsText(result);
            appliedLayouts_->result = std::move(result);
        }
    };
    viewer_.ctrlLayout->layoutsStore().setText(text);
}

void LiveUserTexts::osdStylesReceived(const std::string& text)
{
    viewer_.ctrlLayout->displayStyles().setOsdStyles(text);
    MacroEditorSources withStyles;
    withStyles.osdStyles =
        viewer_.ctrlLayout->hooks().osdStyleCtrl ? &viewer_.ctrlLayout->hooks().osdStyleCtrl->styles : nullptr;
    viewer_.mergeMacroSources(withStyles);
}

void LiveUserTexts::osmConfigReceived(const std::string& text)
{
    viewer_.ctrlLayout->displayStyles().setOnScreenMessages(text);
    MacroEditorSources withMessages;
    withMessages.osmStyles =
        viewer_.ctrlLayout->hooks().osmCtrl ? &viewer_.ctrlLayout->hooks().osmCtrl->model : nullptr;
    viewer_.mergeMacroSources(withMessages);
}

void LiveUserTexts::setOperatorName(const std::string& name)
{
    viewer_.ctrlLayout->setUserName(name);
    if (viewer_.ctrlLayoutKovaSearch) {
        viewer_.ctrlLayoutKovaSearch->setOperatorName(name);
    }
    if (viewer_.ctrlExport) {
        viewer_.ctrlExport->setOperatorName(name);
    }
    if (viewer_.ctrlVideoTagLayout) {
        viewer_.ctrlVideoTagLayout->userName = name;
        // The same text names the video-tag layout's timeline.
        viewer_.ctrlVideoTagLayout->setTimelineText(name);
    }
    // The audit lines of the live controls and the event list name the operator too.
    viewer_.ctrlLiveControls->userName = name;
    viewer_.ctrlEventList->userName = name;
}

void LiveUserTexts::setUserSchemeId(const std::string& id)
{
    // Every layout with event lists or timelines colours them by the scheme: the operator's, the search's and
    // the video tags'.
    viewer_.ctrlLayout->setUserSchemeId(id);
    if (viewer_.ctrlLayoutKovaSearch) {
        viewer_.ctrlLayoutKovaSearch->layouts().setUserSchemeId(id);
    }
    if (viewer_.ctrlVideoTagLayout) {
        viewer_.ctrlVideoTagLayout->layout().panelOperations().setUserSchemeId(id);
    }
    if (viewer_.ctrlExport) {
        viewer_.ctrlExport->controller().setUserSchemeId(id);
    }
}
