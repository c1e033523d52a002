#include "client/app/setup/setup_menu_ctrl.h"

#include "client/app/setup/setup_page_table.h"

#include "common/model/environment/client_environment.h"
#include "common/system/logger/logger.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QMessageBox>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QWidget>

#include <algorithm>
#include <set>

namespace {

QString setupMenuCaption(const std::string& name)
{
    return QObject::tr(name.c_str());
}

}  // namespace

const std::vector<std::string>& setupTabNames()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        for (const SetupPageRow& row : setupPageTable()) {
            all.emplace_back(row.name);
        }
        return all;
    }();
    return names;
}

CtrlMenuSetup::CtrlMenuSetup(QObject* parent) : QObject(parent)
{
}

CtrlMenuSetup::~CtrlMenuSetup()
{
    if (tabBar_) {
        QTabBar* bar = tabBar_.data();
        bar->hide();
        bar->setParent(nullptr);
        delete bar;
    }
}

void CtrlMenuSetup::init()
{
    if (tabBar_) {
        return;
    }
    tabBar_ = new QTabBar();
    tabBar_->setObjectName(QStringLiteral("SetupTabBar"));
    tabBar_->setExpanding(false);
    if (tabFrame_ && tabFrame_->layout()) {
        tabFrame_->layout()->addWidget(tabBar_);
    }
    tabBar_->show();
    if (layoutPanel_) {
        layoutPages_[layoutPanel_] = true;
    }
    connect(tabBar_.data(), &QTabBar::currentChanged, this, &CtrlMenuSetup::setupTabChange);
}

void CtrlMenuSetup::setRights(const vms_common::kova_core_client::OperatorRights& rights)
{
    rights_ = rights;
    if (!tabsBuilt_) {
        buildTabs();
    }
}

bool CtrlMenuSetup::offered(const std::string& name)
{
    if (!tabAvailable || tabAvailable(name)) {
        return true;
    }
    static std::set<std::string> logged;
    if (logged.insert(name).second) {
        vms_common::logger::Logger::instance().infof("Setup tab \"%s\" is not offered: its page is not available",
                                                     name.c_str());
    }
    return false;
}

void CtrlMenuSetup::buildTabs()
{
    tabsBuilt_ = false;
    if (tabBar_) {
        while (tabBar_->count() > 0) {
            tabBar_->blockSignals(true);
            tabBar_->removeTab(0);
            tabBar_->blockSignals(false);
        }
    }
    tabs_.clear();
    for (const SetupPageRow& row : setupPageTable()) {
        if (!setupPageRightGranted(row.right, rights_)) {
            continue;
        }
        if (std::string(row.name) == kLayouts) {
            addLayoutsTab(layoutPanel_);
        } else {
            addTab(row.name);
        }
    }
    tabsBuilt_ = true;
}

void CtrlMenuSetup::addTab(const std::string& name)
{
    if (!offered(name)) {
        return;
    }
    // The bar first: on an empty bar its first tab becomes current at once, before the list has the entry.
    if (tabBar_) {
        tabBar_->addTab(setupMenuCaption(name));
    }
    tabs_.push_back({name, nullptr});
}

void CtrlMenuSetup::addLayoutsTab(QWidget* page)
{
    if (page == nullptr || !offered(kLayouts)) {
        return;
    }
    auto [entry, added] = layoutPages_.emplace(page, false);
    if (!entry->second) {
        return;
    }
    if (tabBar_) {
        tabBar_->addTab(setupMenuCaption(kLayouts));
    }
    tabs_.push_back({kLayouts, page});
}

void CtrlMenuSetup::setupTabChange(int index)
{
    if (index == currentIndex_) {
        return;
    }
    int answer = QMessageBox::Yes;
    if (leaveQuestion) {
        try {
            answer = leaveQuestion();
        } catch (const std::exception& error) {
            vms_common::logger::Logger::instance().errorf("%s failed with exception: %s", "setupTabChange",
                                                          error.what());
        }
    } else if (!leaveQuestionMissingLogged_) {
        leaveQuestionMissingLogged_ = true;
        vms_common::logger::Logger::instance().warningf("%s: no leave question is installed; the tab changes",
                                                        "setupTabChange");
    }
    if (answer == QMessageBox::Cancel) {
        if (tabBar_) {
            const QSignalBlocker blocker(tabBar_.data());
            tabBar_->setCurrentIndex(currentIndex_);
        }
        return;
    }
    leaveTab(currentIndex_);
    currentIndex_ = index;
    if (index >= 0) {
        enterTab(index);
    }
}

void CtrlMenuSetup::enterTab(int index)
{
    if (index < 0 || index >= static_cast<int>(tabs_.size())) {
        return;
    }
    const Tab& tab = tabs_[static_cast<size_t>(index)];
    if (tab.page) {
        currentName_ = kLayouts;
        tab.page->setEnabled(true);
        tab.page->show();
    } else {
        currentName_ = tab.name;
    }
    if (onTabShown) {
        const std::string name = currentName_;
        onTabShown(name);
    }
}

void CtrlMenuSetup::leaveTab(int index)
{
    if (index < 0 || index >= static_cast<int>(tabs_.size())) {
        return;
    }
    const Tab& tab = tabs_[static_cast<size_t>(index)];
    const std::string name = tab.page ? std::string(kLayouts) : tab.name;
    if (tab.page && tab.page != layoutPanel_) {
        tab.page->hide();
    }
    currentName_.clear();
    if (onTabHidden) {
        onTabHidden(name);
    }
}

void CtrlMenuSetup::showMenu()
{
    if (tabFrame_) {
        tabFrame_->show();
    }
    if (currentIndex_ >= 0) {
        enterTab(currentIndex_);
    } else if (tabBar_ && tabBar_->count() > 0) {
        tabBar_->setCurrentIndex(0);
    }
    if (tabBar_) {
        tabBar_->setDrawBase(false);
    }
}

void CtrlMenuSetup::leaveCurrentTab()
{
    leaveTab(currentIndex_);
}

void CtrlMenuSetup::stop()
{
    if (serverPickerFrame_) {
        serverPickerFrame_->hide();
    }
    if (settingsBarFrame_) {
        settingsBarFrame_->hide();
    }
    leaveTab(currentIndex_);
    currentIndex_ = -1;
    tabsBuilt_ = false;
    tabs_.clear();
}

void CtrlMenuSetup::setSettingsBarVisible(bool show)
{
    if (!settingsBarFrame_) {
        return;
    }
    if (show && setupFlag) {
        settingsBarFrame_->setVisible(vms_common::kova_core_client::ClientEnvironment::instance().setupMode);
    } else {
        settingsBarFrame_->hide();
    }
}

void CtrlMenuSetup::setMenuVisible(bool show)
{
    if (tabFrame_) {
        tabFrame_->setVisible(show);
    }
    if (!show && serverPickerFrame_) {
        serverPickerFrame_->hide();
    }
}

void CtrlMenuSetup::showOptionalTab(const std::string& name, bool show)
{
    if (tabs_.empty()) {
        return;
    }
    if (show && rights_.serverManagement) {
        insertOptionalTab(name);
    } else {
        removeTab(name);
    }
}

int CtrlMenuSetup::indexOf(const std::string& name) const
{
    for (size_t i = 0; i < tabs_.size(); ++i) {
        if (tabs_[i].name == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void CtrlMenuSetup::insertOptionalTab(const std::string& name)
{
    if (indexOf(name) >= 0) {
        return;
    }
    const SetupPageRow* row = setupPageRow(name);
    if (row == nullptr || row->optionalNeighbour == nullptr) {
        return;
    }
    int position = indexOf(row->optionalNeighbour);
    if (row->optionalAfterNeighbour && position >= 0) {
        ++position;
    }
    if (!offered(name)) {
        return;
    }
    if (position < 0) {
        position = static_cast<int>(tabs_.size());
    }
    // The tabs after it move on by one; the bar's current tab stays the page shown, which is no tab change.
    if (tabBar_) {
        const QSignalBlocker blocker(tabBar_.data());
        tabBar_->insertTab(position, setupMenuCaption(name));
    }
    tabs_.insert(tabs_.begin() + position, Tab{name, nullptr});
    if (currentIndex_ >= position) {
        ++currentIndex_;
    }
    showCurrentInBar();
}

void CtrlMenuSetup::removeTab(const std::string& name)
{
    const int index = indexOf(name);
    if (index < 0) {
        return;
    }
    // Only the removal of the page shown leaves a page: it is left (its tab-hidden function asks what
    // becomes of its changes) and the tab the bar moves to is entered, once, without asking again. The tabs
    // after another removed tab move back by one, which changes no page.
    const bool leavesPage = index == currentIndex_ && !currentName_.empty();
    if (leavesPage) {
        leaveTab(index);
    }
    tabs_.erase(tabs_.begin() + index);
    if (tabBar_) {
        const QSignalBlocker blocker(tabBar_.data());
        tabBar_->removeTab(index);
    }
    if (index == currentIndex_) {
        currentIndex_ = tabBar_ ? tabBar_->currentIndex() : std::min(index, static_cast<int>(tabs_.size()) - 1);
        if (leavesPage && currentIndex_ >= 0) {
            enterTab(currentIndex_);
        }
    } else if (index < currentIndex_) {
        --currentIndex_;
    }
    showCurrentInBar();
}

void CtrlMenuSetup::showCurrentInBar()
{
    if (tabBar_ && tabBar_->currentIndex() != currentIndex_ && currentIndex_ < tabBar_->count()) {
        const QSignalBlocker blocker(tabBar_.data());
        tabBar_->setCurrentIndex(currentIndex_);
    }
}

void CtrlMenuSetup::selectIndex(int index)
{
    if (tabBar_ && index >= 0 && index < tabBar_->count()) {
        tabBar_->setCurrentIndex(index);
    }
}

bool CtrlMenuSetup::handleKey(QKeyEvent* event)
{
    if (event == nullptr) {
        return false;
    }
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (modifiers.testFlag(Qt::ControlModifier) && !modifiers.testFlag(Qt::AltModifier) &&
        (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab)) {
        const int last = static_cast<int>(tabs_.size()) - 1;
        if (event->key() == Qt::Key_Tab) {
            selectIndex(currentIndex_ >= last ? 0 : currentIndex_ + 1);
        } else if (last >= 0) {
            selectIndex(currentIndex_ <= 0 ? last : currentIndex_ - 1);
        }
        return true;
    }
    if (currentIndex_ < 0 || currentIndex_ >= static_cast<int>(tabs_.size())) {
        return false;
    }
    QWidget* page = tabs_[static_cast<size_t>(currentIndex_)].page;
    if (page == nullptr) {
        return false;
    }
    // The key the page is given comes back here through the application's event filter, which hands this
    // function every key: from there it goes on to the page as any key does, or it would be given again for
    // ever. A key typed inside the page (an editor of it, a form over it) reaches the page on its own way.
    if (forwardingKey_) {
        return false;
    }
    const QWidget* focus = QApplication::focusWidget();
    if (focus != nullptr && (focus == page || page->isAncestorOf(focus))) {
        return false;
    }
    // While a modal dialog stands (a form opened from the page, a question over it) its keys are its own: the
    // page under it takes no input, and a key it took (Return) would never reach the dialog's buttons.
    if (QApplication::activeModalWidget() != nullptr) {
        return false;
    }
    // The page's own key handling answers: a widget that does not take the key ignores it.
    const QScopedValueRollback<bool> forwarding(forwardingKey_, true);
    event->setAccepted(false);
    QCoreApplication::sendEvent(page, event);
    return event->isAccepted();
}
