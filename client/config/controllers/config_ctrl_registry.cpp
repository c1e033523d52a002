/*
 * Holds each controller in a map keyed by kind number, and all access goes through one lookup in
 * that map. The constructor fills the map, links parents to children by raw pointer and installs
 * two global look-ups that capture the registry; teardown undoes this in reverse, look-ups first.
 * The per-kind calls forward to the controller found and do nothing for an unknown kind.
 */
#include "client/config/controllers/config_ctrl_registry.h"

#include "client/config/controllers/event_clip_config_ctrl.h"
#include "client/config/controllers/layout_config_ctrls.h"
#include "client/config/controllers/map_image_config_ctrl.h"
#include "client/config/controllers/map_item_config_ctrl.h"
#include "client/views/config/abstract_base_model.h"
#include "client/views/generic/config_ctrl.h"
#include "client/widgets/helpers/config_model_hook.h"

#include <QMetaObject>
#include <QThread>

ConfigCtrlRegistry& ConfigCtrlRegistry::instance()
{
    // Built once only: after teardown this returns the same, now empty, registry and does not fill
    // it again.
    static ConfigCtrlRegistry registry;
    return registry;
}

ConfigCtrlRegistry::ConfigCtrlRegistry()
{
    controllers_[1] = std::make_unique<QLayoutConfigCtrl>();
    controllers_[2] = std::make_unique<QPanelConfigCtrl>();
    controllers_[3] = std::make_unique<QDeviceConfigCtrl>();
    controllers_[5] = std::make_unique<QDeviceGroupConfigCtrl>();
    controllers_[8] = std::make_unique<QMultiLayoutConfigCtrl>();
    controllers_[10] = std::make_unique<QMapImageConfigCtrl>();
    controllers_[11] = std::make_unique<QMapItemConfigCtrl>();
    controllers_[12] = std::make_unique<QEventClipConfigCtrl>();
    // The links are not owning. They stay valid because controllers leave the map only in
    // teardown. Removing a layout with its children thus runs 1, 2, 10, 11.
    controllers_[1]->addChild(controllers_[2].get());
    controllers_[2]->addChild(controllers_[10].get());
    controllers_[10]->addChild(controllers_[11].get());

    setConfigCtrlLookup([this](int kind) -> IConfigCtrl* { return controller(kind); });
    setConfigModelLookup([this](int kind) {
        ConfigModels models;
        if (QBaseConfigCtrl* found = controller(kind)) {
            // Handing out the model makes any kept records of the kind, so a view's look-up counts
            // as asking for them. An unknown kind gets a default ConfigModels.
            models.records = found->configModel();
            models.statuses = found->statusModel();
        }
        return models;
    });
}

ConfigCtrlRegistry::~ConfigCtrlRegistry()
{
    teardown();
}

QBaseConfigCtrl* ConfigCtrlRegistry::controller(int kind) const
{
    // find, not operator[], which would insert a null controller for an unknown kind.
    const auto found = controllers_.find(kind);
    return found == controllers_.end() ? nullptr : found->second.get();
}

QBaseConfigCtrl* ConfigCtrlRegistry::setClient(IConfigClient* client, int kind)
{
    QBaseConfigCtrl* found = controller(kind);
    if (found != nullptr) {
        found->setClient(client);
    }
    return found;
}

void ConfigCtrlRegistry::clear(int kind)
{
    if (QBaseConfigCtrl* found = controller(kind)) {
        found->clear();
    }
}

void ConfigCtrlRegistry::setConfigs(int kind, const std::vector<QBaseConfigCtrl::Record>& records)
{
    if (QBaseConfigCtrl* found = controller(kind)) {
        found->setConfigs(records);
    }
}

void ConfigCtrlRegistry::loadUserSettings(const QString& settings, int kind)
{
    if (QBaseConfigCtrl* found = controller(kind)) {
        found->loadUserSettings(settings);
    }
}

void ConfigCtrlRegistry::clearUserConfigs()
{
    for (const int kind : {10, 11, 3, 5}) {
        clear(kind);
    }
}

ConfigCtrlRegistry::ThumbnailStore ConfigCtrlRegistry::thumbnailStore()
{
    return [this](const std::string& uid, const QByteArray& jpeg) {
        QBaseConfigCtrl* devices = controller(3);
        if (devices == nullptr) {
            return;
        }
        // Not configModel(): that would make kept records, here possibly off the UI thread.
        QObject* model = devices->recordModelObject();
        // Copies uid and jpeg, since a queued call runs after the caller's references may have
        // ended.
        const auto store = [this, uid, jpeg] {
            if (QBaseConfigCtrl* current = controller(3)) {
                current->setData(QString::fromStdString(uid), "thumbnail", jpeg, false, false);
            }
        };
        // Pictures may arrive on a connection's thread; the records live on the UI thread. A call queued
        // there is dropped when the model is gone first.
        if (QThread::currentThread() == model->thread()) {
            store();
        } else {
            QMetaObject::invokeMethod(model, store, Qt::QueuedConnection);
        }
    };
}

void ConfigCtrlRegistry::teardown()
{
    // An explicit teardown makes the destructor's call stop here, leaving the look-ups untouched.
    if (controllers_.empty()) {
        return;
    }
    setConfigCtrlLookup(nullptr);
    setConfigModelLookup(nullptr);
    // Ascending kind; the links between them are not followed on deletion.
    for (auto& entry : controllers_) {
        // reset leaves a null entry, so while kind 2 is being deleted controller(1) gives null and
        // controller(3) still answers.
        entry.second.reset();
    }
    controllers_.clear();
}
