#include "client/monitors/monitors_ctrl.h"

#include "client/monitors/kova_monitor.h"
#include "client/monitors/monitors_user_text.h"
#include "client/viewer/layouts/layout.h"
#include "common/base/ini/ini_file.h"
#include "common/base/strings/delimited_fields.h"
#include "common/base/text/text_conversions.h"
#include "common/model/environment/client_environment.h"
#include "common/system/crypto/crypto_ini_cipher.h"
#include "common/system/crypto/crypto_settings.h"
#include "common/system/logger/logger.h"
#include "common/system/os/os_utilities.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QUuid>
#include <QWidget>

#include <algorithm>
#include <charconv>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

MonitorsCtrl::MonitorsCtrl()
    : MonitorsCtrl(vms_common::kova_core_client::ClientEnvironment::instance().directories.settingsDirectory +
                   "localmonitors.ini")
{
}

MonitorsCtrl::MonitorsCtrl(const std::string& localMonitorsPath)
    : locals_(model_, localMonitorsPath, [this] { return newMonitor(); }), relay_(*this), windows_(*this),
      userIni_(std::make_unique<kova::TIniFile>(nullptr, false))
{
}

MonitorsCtrl::~MonitorsCtrl()
{
    if (screens_) {
        screens_->detach(model_);
    }
    // A rewrite of the local monitors file that failed during the session (a full disk, a missing folder)
    // left the ini modified: it gets its last chance here, written whole or not at all like every save.
    if (!locals_.file().writePending()) {
        vms_common::logger::Logger::instance().errorf("%s: the local monitors were not saved to %s", "~MonitorsCtrl",
                                                      locals_.file().localMonitorsPath().c_str());
    }
    model_.notificationsBlocked = true;
    model_.clear();
}

void MonitorsCtrl::setScreens(std::unique_ptr<MonitorsCtrlScreens> screens)
{
    if (screens_) {
        screens_->detach(model_);
    }
    screens_ = std::move(screens);
}

void MonitorsCtrl::setMediaService(std::weak_ptr<vms_common::kova_core_client::IMediaService> service)
{
    mediaService_ = std::move(service);
}

void MonitorsCtrl::init(std::weak_ptr<vms_common::kova_core_client::ImageRequester> thumbnails)
{
    thumbnails_ = std::move(thumbnails);
    model_.notificationsBlocked = true;
    windows().setDisplayCount(static_cast<int>(QGuiApplication::screens().size()));
    if (screens_) {
        screens_->attach(*this);
    }
    model_.clear();
    locals_.file().loadFromIni();
    locals_.loadFromScreen([this](TKovaMonitor* monitor) {
        setSingleMonitorCallbacks(monitor);
        relay_.connectClose(*monitor);
    });
    model_.sortMonitors();
    model_.renumberScreens();
    model_.numberMonitors();
    if (locals_.file().saveRequired()) {
        locals_.file().clear();
        saveLocalMonitors();
        locals_.file().setSaveRequired(false);
    }
    // Once the list is in its order: the layouts take the new monitors (and drop any that went).
    raiseMonitorListChanged();
    TKovaMonitor* primary = getPrimaryMonitor();
    if (primary != nullptr) {
        selectMonitor(primary->tag());
    }
    model_.notificationsBlocked = false;
    model_.notifyViews(MonitorsModel::kMonitorDataChanged);
    if (onMonitorsChanged) {
        onMonitorsChanged();
    }
    initialised_ = true;
    if (primary != nullptr) {
        if (screens_ && primary->screenWindow().monitorBar() != nullptr) {
            screens_->attachBar(*primary->screenWindow().monitorBar(), model_);
        }
        selectMonitor(primary->tag());
    }
}

TKovaMonitor* MonitorsCtrl::newMonitor()
{
    return new TKovaMonitor(mediaService_, thumbnails_);
}

bool MonitorsCtrl::selectMonitor(const std::string& tag)
{
    if (tag == model_.getSelectedMonitorTag()) {
        return true;
    }
    if (!model_.setSelectedMonitor(tag)) {
        return false;
    }
    announceSelection(tag);
    return true;
}

void MonitorsCtrl::announceSelection(const std::string& tag)
{
    model_.notifyViews(MonitorsModel::kSelectionChanged);
    const std::string user = currentUserName ? currentUserName() : std::string();
    vms_common::logger::Logger::instance().userf("%s;SelectMonitor;Operator;Live;MonitorTag=%s",
                                                 kova::auditField(user).c_str(), kova::auditField(tag).c_str());
    followSelection();
}

void MonitorsCtrl::followSelection()
{
    TKovaMonitor* selected = model_.getSelectedMonitor();
    if (selected == nullptr) {
        return;
    }
    const int kind = selected->kind();
    if (kind >= -1 && kind <= ILayoutMonitorView::kRemoteClient) {
        // Only a decoder station has device settings of its own.
        if (screens_) {
            screens_->setDeviceSettingsVisible(kind == ILayoutMonitorView::kDecoder);
        }
        if (onMonitorSelected) {
            onMonitorSelected();
        }
    } else if (kind == ILayoutMonitorView::kUnsupportedDecoder) {
        if (screens_) {
            screens_->setDeviceSettingsVisible(false);
        }
        if (relay_.onHardwareDecoderSelected) {
            relay_.onHardwareDecoderSelected(selected);
        }
        if (relay_.monitorChosen) {
            relay_.monitorChosen(selected);
        }
    }
}

bool MonitorsCtrl::selectMonitorByIndex(int index)
{
    TKovaMonitor* monitor = model_.getMonitor(index);
    return monitor != nullptr && selectMonitor(monitor->tag());
}

void MonitorsCtrl::selectMonitorByTagText(const QString& text)
{
    if (text == model_.getSelectedMonitorTagText()) {
        return;
    }
    // A text that no monitor has leaves nothing selected; no selection happened, so no audit line.
    if (model_.selectMonitorByTagText(text) == nullptr) {
        return;
    }
    announceSelection(text.toUtf8().toStdString());
}

TKovaMonitor* MonitorsCtrl::getPrimaryMonitor()
{
    TKovaMonitor* primary = model_.findMonitorIf([](TKovaMonitor* monitor) { return monitor->isPrimary(); });
    if (primary == nullptr && model_.getMonitorCount() > 0) {
        primary = model_.getMonitor(0);
        primary->setPrimary(true);
    }
    return primary;
}

TLayout* MonitorsCtrl::getActiveLayout()
{
    TKovaMonitor* selected = model_.getSelectedMonitor();
    return selected != nullptr ? selected->layout() : nullptr;
}

TKovaMonitor* MonitorsCtrl::findMonitorShowingLayout(const std::string& layoutName)
{
    return model_.findMonitorIf([&](TKovaMonitor* monitor) {
        return monitor->layout() != nullptr && monitor->layout()->sectionName == layoutName;
    });
}

bool MonitorsCtrl::hasNonLocalMonitors()
{
    return model_.findMonitorIf(
               [](TKovaMonitor* monitor) { return monitor->kind() != ILayoutMonitorView::kLocalScreen; }) != nullptr;
}

void MonitorsCtrl::setMonitorsSource(const std::string& text)
{
    model_.clearSelection();
    // The text travels enciphered with the site set; one that does not decipher is read as none.
    const std::optional<kova::TIniFile> received = readUserMonitorsText(text);
    userIni_->setText(received ? received->getText() : std::string());
    loadUserIniFile();
    model_.notifyViews(MonitorsModel::kMonitorDataChanged);
    if (onMonitorsChanged) {
        onMonitorsChanged();
    }
}

void MonitorsCtrl::loadUserIniFile()
{
    const bool blocked = model_.notificationsBlocked;
    model_.notificationsBlocked = true;
    removeNonLocalMonitors();
    model_.notificationsBlocked = blocked;
    try {
        for (const std::string& section : userIni_->getSections()) {
            if (!kova::sameText(section, "Version")) {
                loadUserMonitor(section);
            }
        }
    } catch (const std::exception& error) {
        vms_common::logger::Logger::instance().criticalf("%s failed with exception: %s", "loadUserIniFile",
                                                         error.what());
    } catch (...) {
        vms_common::logger::Logger::instance().criticalf("%s failed with unknown exception", "loadUserIniFile");
    }
    for (TKovaMonitor* monitor : model_.monitors) {
        monitor->screenWindow().setWindowAllowed(true);
    }
    model_.sortMonitors();
    model_.numberMonitors();
    raiseMonitorListChanged();
    model_.notifyViews(MonitorsModel::kMonitorsAdded);
}

void MonitorsCtrl::loadUserMonitor(const std::string& section)
{
    auto& log = vms_common::logger::Logger::instance();
    const kova::TIniFile& ini = *userIni_;
    if (ini.readInteger(section, "type", ILayoutMonitorView::kLocalScreen) != ILayoutMonitorView::kLocalScreen) {
        auto* monitor = newMonitor();
        monitor->loadFromIni(ini, section);
        if (monitor->id().empty()) {
            monitor->setId(kova::createUuid());
        }
        if (monitor->tag().empty()) {
            monitor->setTag(QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString());
            log.infof("Monitor RANDOM: %s", monitor->tag().c_str());
        }
        monitor->peer().refreshRemote();
        model_.monitors.Add(monitor);
        setSingleMonitorCallbacks(monitor);
        return;
    }
    log.warning("Server monitors.ini contains \"local monitors\" this may lead to viewer macro migrations errors!");
    int index = -1;
    const auto parsed = std::from_chars(section.data(), section.data() + section.size(), index);
    if (parsed.ec != std::errc() || parsed.ptr != section.data() + section.size()) {
        index = -1;
    }
    TKovaMonitor* local = model_.findMonitorIf([&](TKovaMonitor* candidate) {
        return candidate->kind() == ILayoutMonitorView::kLocalScreen && candidate->screenIndex() == index;
    });
    if (local == nullptr) {
        return;
    }
    local->loadFromIni(ini, section);
    if (local->id().empty()) {
        local->setId(kova::createUuid());
    }
    if (local->tag().empty()) {
        local->setTag(std::to_string(local->screenIndex()));
    }
}

std::string MonitorsCtrl::userMonitorsText()
{
    // What is handed out is also what a revert or reload goes back to.
    userIni_->clear();
    for (TKovaMonitor* monitor : model_.monitors) {
        if (monitor->kind() != ILayoutMonitorView::kLocalScreen) {
            monitor->saveToIni(*userIni_, userMonitorSectionName(*monitor));
        }
    }
    const std::vector<TKovaMonitor*> monitors(model_.monitors.begin(), model_.monitors.end());
    // Without a site set nothing leaves (logged): the plain text is never handed out.
    return writeUserMonitorsText(monitors).value_or(std::string());
}

void MonitorsCtrl::reload()
{
    model_.notificationsBlocked = true;
    model_.clearSelection();
    locals_.file().storedLocalMonitors().clear();
    locals_.file().loadFromIni();
    restoreLocalMonitorNames();
    // Removing the non-local monitors ends the hold: what follows reaches the views.
    model_.notificationsBlocked = false;
    loadUserIniFile();
    for (TKovaMonitor* monitor : model_.monitors) {
        if (monitor->kind() == ILayoutMonitorView::kRemoteClient) {
            monitor->peer().requestRemoteInfo();
        }
    }
    model_.notifyViews(MonitorsModel::kMonitorDataChanged);
    if (onMonitorsChanged) {
        onMonitorsChanged();
    }
    if (TKovaMonitor* primary = getPrimaryMonitor()) {
        selectMonitor(primary->tag());
    }
    model_.notifyViews(MonitorsModel::kSelectionChanged);
    monitorsModified_ = false;
}

void MonitorsCtrl::restoreLocalMonitorNames()
{
    // The machine's screens keep their monitor objects across a reload: each takes its stored name back (an
    // unsaved rename is dropped like any other edit), and its record is taken as at start-up, once.
    std::vector<std::unique_ptr<TKovaMonitor>>& storedLocal = locals_.file().storedLocalMonitors();
    for (TKovaMonitor* monitor : model_.monitors) {
        if (monitor == nullptr || monitor->kind() != ILayoutMonitorView::kLocalScreen) {
            continue;
        }
        const auto stored = std::find_if(storedLocal.begin(), storedLocal.end(),
                                         [monitor](const auto& record) { return record->tag() == monitor->tag(); });
        if (stored == storedLocal.end()) {
            continue;
        }
        monitor->setName((*stored)->name());
        storedLocal.erase(stored);
    }
}

void MonitorsCtrl::clearMonitors()
{
    const bool blocked = model_.notificationsBlocked;
    model_.notificationsBlocked = true;
    model_.clearSelection();
    model_.notificationsBlocked = blocked;
    const bool hadNonLocal = hasNonLocalMonitors();
    removeNonLocalMonitors();
    if (hadNonLocal) {
        raiseMonitorListChanged();
    }
    model_.notifyViews(MonitorsModel::kMonitorRemoved);
    monitorsModified_ = false;
}

void MonitorsCtrl::removeNonLocalMonitors()
{
    const bool blocked = model_.notificationsBlocked;
    model_.notificationsBlocked = true;
    for (int i = model_.getMonitorCount() - 1; i >= 0; --i) {
        TKovaMonitor* monitor = model_.getMonitor(i);
        if (monitor != nullptr && monitor->kind() != ILayoutMonitorView::kLocalScreen) {
            removeMonitor(monitor->tag(), false);
        }
    }
    model_.notificationsBlocked = blocked;
}

void MonitorsCtrl::stop()
{
    for (TKovaMonitor* monitor : model_.monitors) {
        monitor->screenWindow().deleteFullScreenLayout();
    }
    onFindClients = nullptr;
    onFindDecoders = nullptr;
    onMonitorsChanged = nullptr;
    onSettingsChanged = nullptr;
    onMonitorSelected = nullptr;
    onMonitorRemoving = nullptr;
    onMonitorDeleting = nullptr;
}

void MonitorsCtrl::onRemoteMonitorState(TKovaMonitor* monitor)
{
    if (monitor == nullptr || model_.monitors.IndexOf(monitor) < 0) {
        return;
    }
    const bool applied = monitor->peer().applyRemoteInfo();
    // What the views show of the monitor from now on, for whoever follows a remote monitor in the log.
    std::string caption = monitor->peer().caption();
    std::replace(caption.begin(), caption.end(), '\n', '|');
    const std::string mark = monitor->peer().errorMark();
    vms_common::logger::Logger::instance().debugf(
        "Remote monitor '%s' at '%s': %dx%d, status %d, mark '%s', caption '%s'", monitor->name().c_str(),
        monitor->address().c_str(), monitor->width(), monitor->height(), monitor->peer().remoteStatus(), mark.c_str(),
        caption.c_str());
    if (applied) {
        model_.notifyViews(MonitorsModel::kMonitorDataChanged);
        if (onMonitorsChanged) {
            onMonitorsChanged();
        }
    }
}

std::vector<ILayoutMonitorView*> MonitorsCtrl::monitors() const
{
    return std::vector<ILayoutMonitorView*>(model_.monitors.begin(), model_.monitors.end());
}

void MonitorsCtrl::notifyModel(int code)
{
    model_.notifyViews(code);
}

void MonitorsCtrl::setSetupMode(bool on)
{
    for (TKovaMonitor* monitor : model_.monitors) {
        monitor->setEditMode(on);
    }
    if (!on) {
        if (TKovaMonitor* primary = getPrimaryMonitor()) {
            selectMonitor(primary->tag());
        }
    }
}

std::string MonitorsCtrl::remoteLayoutText(ILayoutMonitorView* monitor)
{
    for (TKovaMonitor* candidate : model_.monitors) {
        if (candidate == monitor) {
            // A screen of this client shows its own layouts: it has no remote layout text.
            return candidate->kind() == ILayoutMonitorView::kRemoteClient ? candidate->peer().remoteLayoutText()
                                                                          : std::string();
        }
    }
    return std::string();
}

void MonitorsCtrl::requestLayouts(ILayoutMonitorView* monitor)
{
    for (TKovaMonitor* candidate : model_.monitors) {
        if (candidate == monitor && candidate->kind() == ILayoutMonitorView::kRemoteClient) {
            candidate->peer().requestRemoteLayout();
        }
    }
}

void MonitorsCtrl::monitorChanged(uint64_t monitor)
{
    // The value is a monitor's address; it is compared with the model's monitors, never followed before.
    for (TKovaMonitor* candidate : model_.monitors) {
        if (reinterpret_cast<uintptr_t>(candidate) == monitor) {
            onRemoteMonitorState(candidate);
            if (videoWallChanged) {
                videoWallChanged();
            }
            return;
        }
    }
}

kova::StringList MonitorsCtrl::monitorNames(int kind)
{
    kova::StringList names;
    for (TKovaMonitor* monitor : model_.monitors) {
        if (monitor->kind() == kind) {
            names.add(monitor->name());
        }
    }
    return names;
}

void MonitorsCtrl::monitorDataChanged()
{
    model_.notifyViews(MonitorsModel::kMonitorDataChanged);
    if (onMonitorsChanged) {
        onMonitorsChanged();
    }
    monitorsModified_ = true;
    if (onSettingsChanged) {
        onSettingsChanged(true);
    }
}

void MonitorsCtrl::raiseMonitorListChanged()
{
    if (monitorListChanged) {
        monitorListChanged();
    }
}

void MonitorsCtrl::setSingleMonitorCallbacks(TKovaMonitor* monitor)
{
    monitor->onChanged = [this] { monitorDataChanged(); };
    monitor->onShownChanged = [this] { model_.notifyViews(MonitorsModel::kMonitorDataChanged); };
    monitor->screenWindow().setOnFocus([this](TKovaMonitor* focused) { selectMonitor(focused->tag()); });
    relay_.connect(*monitor);
}

std::string MonitorsCtrl::setupOperator() const
{
    if (setupOperatorName) {
        return setupOperatorName();
    }
    return currentUserName ? currentUserName() : std::string();
}

TKovaMonitor* MonitorsCtrl::createMonitor()
{
    auto* monitor = newMonitor();
    monitor->setId(kova::createUuid());
    monitor->setName("Monitor " + std::to_string(model_.getMonitorCount()));
    monitor->screenWindow().setWindowAllowed(true);
    // A random tag: a number from the count would repeat a remaining monitor's tag after a deletion, and
    // every look-up by tag would then find the wrong monitor.
    monitor->setScreenIndex(model_.getMonitorCount() + 1);
    monitor->setTag(QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString());
    model_.monitors.Add(monitor);
    setSingleMonitorCallbacks(monitor);
    monitorDataChanged();
    return monitor;
}

void MonitorsCtrl::addMonitor()
{
    if (screens_) {
        screens_->addMonitor([this] { return createMonitor(); });
    }
}

void MonitorsCtrl::editSelectedMonitor()
{
    if (screens_ && model_.getSelectedMonitor() != nullptr) {
        screens_->editMonitor(model_.getSelectedMonitorTag());
    }
}

void MonitorsCtrl::deleteSelectedMonitor()
{
    TKovaMonitor* selected = model_.getSelectedMonitor();
    if (selected == nullptr || !screens_) {
        return;
    }
    const auto tr = [](const char* text) { return QCoreApplication::translate("MonitorsCtrl", text); };
    if (selected->kind() == ILayoutMonitorView::kLocalScreen) {
        screens_->warn(tr("This monitor is local and can't be deleted!"), false);
        return;
    }
    QString text;
    if (isMonitorInVideoWall && isMonitorInVideoWall(selected->id())) {
        text = tr("Monitor is assigned to the videoWall! \n");
    }
    text += tr("Are you sure you want to delete this monitor?");
    const std::string tag = selected->tag();
    if (!screens_->warn(text, true)) {
        return;
    }
    // The box ran a loop of its own: the monitor is looked up again.
    TKovaMonitor* monitor = model_.findMonitor(tag);
    if (monitor == nullptr) {
        return;
    }
    vms_common::logger::Logger::instance().userf("%s;DeletedMonitor;Operator;Setup;MonitorName=%s",
                                                 kova::auditField(setupOperator()).c_str(),
                                                 kova::auditField(monitor->name()).c_str());
    removeMonitor(tag, true);
}

bool MonitorsCtrl::removeMonitor(const std::string& tag, bool askOwner)
{
    TKovaMonitor* monitor = model_.findMonitor(tag);
    if (monitor == nullptr) {
        return false;
    }
    if (askOwner && onMonitorRemoving) {
        onMonitorRemoving(monitor);
    }
    if (onMonitorDeleting) {
        onMonitorDeleting(monitor);
    }
    std::string neighbour;
    if (monitor->isSelected()) {
        if (TKovaMonitor* next = model_.neighbourOfSelected()) {
            neighbour = next->tag();
        }
    }
    model_.removeMonitor(tag);
    raiseMonitorListChanged();
    model_.notifyViews(MonitorsModel::kMonitorRemoved);
    if (!neighbour.empty()) {
        selectMonitor(neighbour);
    }
    monitorDataChanged();
    return true;
}

void MonitorsCtrl::findClients()
{
    if (!screens_) {
        return;
    }
    findingDecoders_ = false;
    screens_->prepareFind(false);
    if (onFindClients) {
        onFindClients();
    }
    if (!screens_->isFindOpen()) {
        screens_->runFind();
    }
}

void MonitorsCtrl::findDecoders()
{
    if (!screens_) {
        return;
    }
    findingDecoders_ = true;
    screens_->prepareFind(true);
    if (onFindDecoders) {
        onFindDecoders();
    }
    if (!screens_->isFindOpen()) {
        screens_->runFind();
    }
}

void MonitorsCtrl::showFoundClients(const vms_common::kova_core::TDeviceDescriptionList& found)
{
    if (screens_) {
        screens_->showFound(found);
    }
}

void MonitorsCtrl::showFoundDecoders(const vms_common::kova_core::TDeviceDescriptionList& found)
{
    if (screens_) {
        screens_->showFound(found);
    }
}

void MonitorsCtrl::showFoundStations(const vms_common::kova_core::TDeviceDescriptionList& stations,
                                     const vms_common::kova_core::TDeviceDescriptionList& decoders)
{
    if (findingDecoders_) {
        showFoundDecoders(decoders);
    } else {
        showFoundClients(stations);
    }
}

void MonitorsCtrl::addFoundClients()
{
    addFoundStations(ILayoutMonitorView::kRemoteClient);
}

void MonitorsCtrl::addFoundDecoders()
{
    addFoundStations(ILayoutMonitorView::kDecoder);
}

void MonitorsCtrl::addFoundStations(int32_t kind)
{
    if (!screens_) {
        return;
    }
    const std::vector<vms_common::kova_core::TDeviceDescription*> checked = screens_->checkedStations();
    int decoders = 0;
    for (TKovaMonitor* monitor : model_.monitors) {
        decoders += monitor->kind() == ILayoutMonitorView::kDecoder ? 1 : 0;
    }
    const char* audit = kind == ILayoutMonitorView::kDecoder ? "%s;AddedFoundVexorDecoder;Operator;Setup;MonitorName=%s"
                                                             : "%s;AddedFoundRemoteTovan;Operator;Setup;MonitorName=%s";
    std::string last;
    int position = 0;
    for (vms_common::kova_core::TDeviceDescription* station : checked) {
        TKovaMonitor* monitor = createMonitor();
        monitor->setName(kind == ILayoutMonitorView::kDecoder ? "Decoder " + std::to_string(decoders + position + 1)
                                                              : station->getName());
        monitor->setType(kind);
        monitor->setAddress(station->getIpAddress());
        monitor->setActive(true);
        vms_common::logger::Logger::instance().userf(audit, kova::auditField(setupOperator()).c_str(),
                                                     kova::auditField(monitor->name()).c_str());
        last = monitor->tag();
        ++position;
    }
    model_.sortMonitors();
    model_.numberMonitors();
    raiseMonitorListChanged();
    model_.notifyViews(MonitorsModel::kMonitorsAdded);
    monitorDataChanged();
    selectMonitor(last);
}

QWidget* MonitorsCtrl::pageWidget()
{
    return screens_ ? screens_->pageWidget() : nullptr;
}

void MonitorsCtrl::placeView(QWidget* page)
{
    if (screens_) {
        screens_->placeView(page);
    }
}

void MonitorsCtrl::saveLocalMonitors()
{
    locals_.file().save(model_);
    monitorsModified_ = false;
}

void MonitorsCtrl::markTagsMigrated(const std::vector<std::string>& oldTags, uint64_t serverId)
{
    auto& log = vms_common::logger::Logger::instance();
    log.normalDebugf("[Migrate Monitors] - mark remove old tags for server:%llu",
                     static_cast<unsigned long long>(serverId));
    for (int i = 0; i < model_.getMonitorCount(); ++i) {
        TKovaMonitor* monitor = model_.getMonitor(i);
        if (monitor == nullptr) {
            continue;
        }
        log.normalDebugf("[Migrate Monitors] -- check monitor: %d (%s)", monitor->screenIndex(),
                         monitor->screenIdentity().oldTag.c_str());
        for (const std::string& tag : oldTags) {
            log.normalDebugf("[Migrate Monitors] -- for tag: %s", tag.c_str());
            if (monitor->screenIdentity().oldTag == tag) {
                log.normalDebug("[Migrate Monitors] --- Marking server as updated");
                monitor->screenIdentity().migratedServers.insert(serverId);
                monitorsModified_ = true;
            }
        }
    }
    if (monitorsModified_) {
        saveLocalMonitors();
    }
}
