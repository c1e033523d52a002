#include "client/admin/servers/tabs/ctrl_server_tab_advanced.h"

#include "client/admin/servers/tabs/server_tab_placement.h"
#include "common/model/server/kova_settings.h"
#include "common/system/crypto/crypto_wipe.h"

#include <QWidget>

CtrlServerTabAdvanced::CtrlServerTabAdvanced() : view_(new ServerTabAdvancedView())
{
    // The pointer is taken here: by the time the view reports its end, the guarded pointer reads null.
    ServerTabAdvancedView* view = view_.data();
    viewGone_ = QObject::connect(view, &QObject::destroyed, [this, view] { model.removeView(view); });
}

CtrlServerTabAdvanced::~CtrlServerTabAdvanced()
{
    QObject::disconnect(viewGone_);
    if (view_) {
        model.removeView(view_.data());
        if (view_->parent() == nullptr) {
            delete view_.data();
        }
    }
    // The typed failover password goes with the tab.
    crypto::wipe(model.failoverOSPassword);
}

void CtrlServerTabAdvanced::setParentWidget(QWidget* page)
{
    placeServerTabView(page, view_.data());
}

void CtrlServerTabAdvanced::init()
{
    if (!view_) {
        return;
    }
    model.addView(view_.data());
    view_->show();
    setViewCallbacks();
}

template <typename Value, typename Getter>
void CtrlServerTabAdvanced::storeEdit(Value& field, Getter getter)
{
    if (view_) {
        field = ((*view_).*getter)();
    }
    edited();
}

void CtrlServerTabAdvanced::edited()
{
    modified = true;
    if (onSettingsChanged) {
        onSettingsChanged(true);
    }
}

void CtrlServerTabAdvanced::setViewCallbacks()
{
    if (!view_) {
        return;
    }
    ServerTabAdvancedView& view = *view_;
    ServerTabAdvancedModel& m = model;
    using V = ServerTabAdvancedView;
    view.onPlaybackLimitEdited = [this, &m] { storeEdit(m.playbackLimit, &V::playbackLimit); };
    view.onDaysToStoreMatchesEdited = [this, &m] { storeEdit(m.daysToStoreMatches, &V::daysToStoreMatches); };
    view.onDaysToStorePOSMessagesEdited = [this, &m] {
        storeEdit(m.daysToStorePOSMessages, &V::daysToStorePOSMessages);
    };
    view.onPersonExpirationPeriodEdited = [this, &m] {
        storeEdit(m.personExpirationPeriod, &V::personExpirationPeriod);
    };
    view.onPreEventVideoTagEdited = [this, &m] { storeEdit(m.preEventVideoTag, &V::preEventVideoTag); };
    view.onTranscodingQualityEdited = [this, &m] { storeEdit(m.transcodingQuality, &V::transcodingQuality); };
    view.onMinimumStorageEdited = [this, &m] { storeEdit(m.minimumStorage, &V::minimumStorage); };
    view.onMinimumStorageThresholdEdited = [this, &m] {
        storeEdit(m.minimumStorageThreshold, &V::minimumStorageThreshold);
    };
    view.onMinimumStorageEnabledClicked = [this, &m] { storeEdit(m.minimumStorageEnabled, &V::minimumStorageEnabled); };
    view.onRestartServerClicked = [this] { restartServer(); };
    view.onClipRetentionTimeEdited = [this, &m] { storeEdit(m.clipRetentionTime, &V::clipRetentionTime); };
    view.onClipRetentionSizeEdited = [this, &m] { storeEdit(m.clipRetentionSize, &V::clipRetentionSize); };
    view.onFailoverStorePathEdited = [this, &m] { storeEdit(m.failoverStorePath, &V::failoverStorePath); };
    view.onFailoverOSUsernameEdited = [this, &m] { storeEdit(m.failoverOSUsername, &V::failoverOSUsername); };
    view.onFailoverOSPasswordEdited = [this, &m] {
        // The previous text is wiped before the new one takes its place.
        crypto::wipe(m.failoverOSPassword);
        storeEdit(m.failoverOSPassword, &V::failoverOSPassword);
    };
    view.onExternalDBRetentionTimeEdited = [this, &m] {
        storeEdit(m.externalDBRetentionTime, &V::externalDBRetentionTime);
    };
    view.onEdgeTempPathEdited = [this, &m] { storeEdit(m.edgeTempPath, &V::edgeTempPath); };
    view.onPostEventVideoTagEdited = [this, &m] { storeEdit(m.postEventVideoTag, &V::postEventVideoTag); };
    view.onVideoTagMaxStorageEdited = [this, &m] { storeEdit(m.videoTagMaxStorage, &V::videoTagMaxStorage); };
}

void CtrlServerTabAdvanced::setSettings(vms_common::kova_core::TKovaSettings* settings, bool minimumStorageAvailable)
{
    model.notificationsBlocked = true;
    model.clear();
    // A reset tab shows no folder of a server it no longer shows.
    model.edgeTempPath.clear();
    if (settings != nullptr) {
        model.minimumStorageSupported = minimumStorageAvailable;
        model.editable = true;
        settings->lockRead();
        model.playbackLimit = settings->PlaybackLimit->getValue();
        model.daysToStoreMatches = settings->DaysToStoreMatches->getValue();
        model.daysToStorePOSMessages = settings->DaysToStorePOSMessages->getValue();
        model.externalDBRetentionTime = settings->ExternalDBRetentionTime->getValue();
        model.personExpirationPeriod = settings->PersonExpirationDate->getValue();
        model.transcodingQuality = settings->TranscodingQuality->getValue();
        model.preEventVideoTag = settings->VideoTagStartOffset->getValue();
        model.postEventVideoTag = settings->PostEventVideoTag->getValue();
        model.videoTagMaxStorage = settings->VideoTagMaxStorage->getValue();
        model.minimumStorageEnabled = settings->MinimumStorageEnabled->getValue();
        model.minimumStorage = settings->MinimumStorage->getValue();
        model.minimumStorageThreshold = settings->MinimumStorageThreshold->getValue();
        model.clipRetentionTime = settings->ClipsRetentionTime->getValue();
        model.clipRetentionSize = settings->ClipsRetentionSize->getValue();
        model.failoverStorePath = settings->FailoverStorePath->getText();
        model.failoverOSUsername = settings->FailoverOsUsername->getText();
        model.failoverOSPassword = settings->FailoverOsPassword->getText();
        model.edgeTempPath = settings->EdgeTempPath->getText();
        settings->unlockRead();
    }
    model.notificationsBlocked = false;
    model.notifyViews();
}

void CtrlServerTabAdvanced::storeInto(vms_common::kova_core::TKovaSettings& settings) const
{
    settings.lockWrite();
    settings.PlaybackLimit->setValue(model.playbackLimit);
    settings.DaysToStoreMatches->setValue(model.daysToStoreMatches);
    settings.DaysToStorePOSMessages->setValue(model.daysToStorePOSMessages);
    settings.ExternalDBRetentionTime->setValue(model.externalDBRetentionTime);
    settings.PersonExpirationDate->setValue(model.personExpirationPeriod);
    settings.TranscodingQuality->setValue(model.transcodingQuality);
    settings.VideoTagStartOffset->setValue(model.preEventVideoTag);
    settings.PostEventVideoTag->setValue(model.postEventVideoTag);
    settings.VideoTagMaxStorage->setValue(model.videoTagMaxStorage);
    settings.MinimumStorageEnabled->setValue(model.minimumStorageEnabled);
    settings.MinimumStorage->setValue(model.minimumStorage);
    settings.MinimumStorageThreshold->setValue(model.minimumStorageThreshold);
    settings.ClipsRetentionTime->setValue(model.clipRetentionTime);
    settings.ClipsRetentionSize->setValue(model.clipRetentionSize);
    settings.FailoverStorePath->setText(model.failoverStorePath);
    settings.FailoverOsUsername->setText(model.failoverOSUsername);
    settings.FailoverOsPassword->setText(model.failoverOSPassword);
    settings.EdgeTempPath->setText(model.edgeTempPath);
    settings.setModified(true);
    settings.unlockWrite();
}

void CtrlServerTabAdvanced::restartServer()
{
    if (onRestartServer) {
        onRestartServer();
    }
}
