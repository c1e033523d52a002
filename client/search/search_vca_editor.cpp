/*
 * Adapts the analytics setup's controller, its edit dialog and its rule-set list to the interface
 * a search tab works with. Calls from the tab go on to the controller or the dialog; changes come
 * back through onChanged and edit requests from the list through onFineTune. init hands the list
 * to the tab's frame, which may then delete it before or after this editor goes, so the code
 * handles both orders.
 */
#include "client/search/search_vca_editor.h"

#include "client/setup/analytics/vca/pelmar_vca_ctrl.h"
#include "client/setup/analytics/vca/pelmar_vca_view.h"
#include "client/setup/analytics/vca/vca_edit_dialog.h"
#include "client/setup/analytics/vca/vca_rule_sets_view.h"
#include "client/viewer/panels/viewer_panel_vca.h"
#include "client/widgets/video/video_widget.h"

#include <QFrame>
#include <QLayout>
#include <QPointer>
#include <QVBoxLayout>

#include <utility>

namespace {

// The analytics setup's controller in search mode: its editor in the edit dialog, its rule-set list on the
// tab's form. The list leaves the controller's models when it goes first (with the form) and when this goes.
class SearchVcaPelmarEditor : public ISearchVcaEditor {
public:
    SearchVcaPelmarEditor() : ruleSets_(new RuleSetsView), ruleSetsObserver_(ruleSets_.data())
    {
        ruleSets_->setRuleSets(&controller_);
        ruleSets_->bindObjects(&controller_);
        ruleSets_->editCallback = [this] {
            // Tested at call time, as the owner can set its callbacks only once the editor is
            // built.
            if (onFineTune) {
                onFineTune();
            }
        };
        controller_.onChanged = [this] {
            if (onChanged) {
                onChanged();
            }
        };
        // The lambda holds this and has no receiver object to end the connection with, so the
        // destructor must disconnect it.
        QObject::connect(ruleSets_.data(), &QObject::destroyed, [this] { leaveModels(); });
    }

    ~SearchVcaPelmarEditor() override
    {
        // Null when the form deleted the list first; the destroyed handler has then already left
        // the models.
        if (ruleSets_) {
            // Disconnected before anything else: a list deleted below or later by its form would
            // otherwise call into this editor again.
            QObject::disconnect(ruleSets_.data(), &QObject::destroyed, nullptr, nullptr);
            leaveModels();
            // Without a parent, as when init got no frame, nobody else deletes the list. With one,
            // Qt's parent does.
            if (ruleSets_->parent() == nullptr) {
                delete ruleSets_.data();
            }
        }
    }

    SearchVcaPelmarEditor(const SearchVcaPelmarEditor&) = delete;
    SearchVcaPelmarEditor& operator=(const SearchVcaPelmarEditor&) = delete;

    void init(QWidget* ruleSetsFrame) override
    {
        if (ruleSetsFrame != nullptr && ruleSets_) {
            // A widget takes only one layout, so an existing one is used as it is.
            if (ruleSetsFrame->layout() == nullptr) {
                auto* column = new QVBoxLayout(ruleSetsFrame);
                column->setContentsMargins(0, 0, 0, 0);
            }
            // Adding the list to the layout makes the frame its parent and so its owner.
            ruleSetsFrame->layout()->addWidget(ruleSets_);
        }
        controller_.init(dialog_.contentWidget(), true);
    }

    void setServerList(vms_common::kova_core_client::TKovaServerList* servers) override
    {
        controller_.sender.serverList = servers;
    }

    void setMediaService(std::weak_ptr<vms_common::kova_core_client::IMediaService> mediaService) override
    {
        // Copied here and moved only afterwards; moving first would leave the controller an empty
        // pointer.
        controller_.mediaService = mediaService;
        if (PelmarVcaView* view = controller_.view()) {
            view->previewPanel()->mediaService = std::move(mediaService);
        }
    }

    void setDevice(uint64_t serverId, int32_t deviceId, bool load) override
    {
        controller_.setDevice(serverId, deviceId, load);
    }

    void reloadDevice() override { controller_.requestConfiguration(controller_.serverId(), controller_.deviceId()); }

    void saveRuleSets() override { controller_.saveRuleSets(); }

    std::string selectedRuleSetFileName() const override { return controller_.currentRuleSetFileName(); }

    bool handleReply(uint64_t serverId, vms_common::network::HttpRequestPayload& reply) override
    {
        return controller_.handleRestMessage(serverId, reply);
    }

    void refreshPanel() override
    {
        PelmarVcaView* view = controller_.view();
        TfoViewerPanelVideo* panel = view != nullptr ? view->previewPanel() : nullptr;
        // A video that is hidden stays hidden, as the closing show() would otherwise reveal it.
        if (panel == nullptr || panel->videoWidget() == nullptr || !panel->videoWidget()->isVisible()) {
            return;
        }
        panel->videoWidget()->hide();
        panel->repaint();
        panel->videoWidget()->show();
    }

    // Points at a member, so it is valid only while this editor lives and is not the caller's to
    // delete.
    IVcaObjects* objects() override { return &controller_; }

    void setVideoAvailable(bool available) override
    {
        // The form may already have deleted the list.
        if (ruleSets_) {
            ruleSets_->videoOk = available;
        }
    }

    bool runDialog() override { return dialog_.edit(); }

    void setSaveEnabled(bool enabled) override { dialog_.setSaveEnabled(enabled); }

    bool dialogVisible() const override { return dialog_.isVisible(); }

private:
    // Uses the stored observer pointer because Qt clears a QPointer before it emits destroyed, so
    // ruleSets_ is already null when the handler gets here.
    void leaveModels()
    {
        controller_.objectsModel()->removeView(ruleSetsObserver_);
        controller_.settingsModel()->removeView(ruleSetsObserver_);
    }

    PelmarVcaCtrl controller_;
    QPointer<RuleSetsView> ruleSets_;
    // The list as the models know it, taken while it lived: only compared, never called, once it is gone.
    GenericView* ruleSetsObserver_;
    // Declared after the controller and therefore destroyed before it, so the controller outlives
    // the dialog whose content widget it was given.
    PelmarVcaDialog dialog_;
};

}  // namespace

std::unique_ptr<ISearchVcaEditor> makeSearchVcaEditor()
{
    return std::make_unique<SearchVcaPelmarEditor>();
}
