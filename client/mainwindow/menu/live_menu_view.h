// The narrow column of icon buttons at the left edge of every monitor window. In Live it offers the
// operator's multi-layouts, layouts, camera sequences and cameras: each button opens one popup list
// beside the column, from which an item is picked (click) or dragged onto a monitor or a panel. In Tools
// it offers the special layouts (event search, face match, person database, edge requests, video tagging,
// edge recordings) and the system events view, clicked or dragged like layouts. Every pick is reported by
// showItem(kind, id, false), which the monitor window turns into showing the item.
//
//   LiveMenuView menu;
//   connect(&menu, &LiveMenuView::showItem, window, &BasicLayoutPanelView::showItem);
//   menu.setThumbnailRequester(requester);   // weak: camera pictures while it lives
//   menu.setUserProfile(profile);
//   menu.setMenu(1);                         // on every mode switch
//
// The tools' layouts are tagged by their titles (the name-based layout tag), as every client tags them.
//
// UI thread only.
#pragma once

#include "client/mainwindow/menu/live_menu_resource_list.h"
#include "client/widgets/buttons/multi_check_button.h"
#include "client/widgets/views/resource_delegate.h"

#include <QString>
#include <QWidget>

#include <memory>
#include <string>

class QFrame;
class QStackedWidget;
class QVBoxLayout;
class QSpacerItem;

namespace vms_common::kova_core_client {
class ImageRequester;
class UserProfile;
}  // namespace vms_common::kova_core_client

class Ui_LiveMenuView {
public:
    QVBoxLayout* verticalLayout = nullptr;
    QWidget* widget = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QStackedWidget* stackedWidget = nullptr;
    QFrame* liveMenu = nullptr;
    QVBoxLayout* verticalLayout_3 = nullptr;
    QCustomMultiCheckButton* pbMultiLayout = nullptr;
    QCustomMultiCheckButton* pbLayouts = nullptr;
    QCustomMultiCheckButton* pbDeviceSequense = nullptr;
    QCustomMultiCheckButton* pbDevices = nullptr;
    QFrame* investigateMenu = nullptr;
    QVBoxLayout* verticalLayout_4 = nullptr;
    DraggablePushButton* pbSearch = nullptr;
    DraggablePushButton* pbFaceMatch = nullptr;
    DraggablePushButton* pbDatabase = nullptr;
    DraggablePushButton* pbEdgeRequest = nullptr;
    QCustomMultiCheckButton* pbSystemEvents = nullptr;
    DraggablePushButton* pbVideoTagging = nullptr;
    DraggablePushButton* pbEdgeRecordings = nullptr;

    void setupUi(QWidget* form);
    void retranslateUi(QWidget* form);
};

class LiveMenuView : public QWidget {
    Q_OBJECT

public:
    enum Menu { MenuLive = 1, MenuTools = 3, MenuNone = 4 };

    explicit LiveMenuView(QWidget* parent = nullptr);
    ~LiveMenuView() override;

    // The monitor window's mode switch: 1 Live, 3 Tools, anything else hides the menu.
    void setMenu(int mode);
    // The monitor's hide-menus state: hides the menu at once; the next setMenu shows it only when off.
    void setMenuHidden(bool hidden);
    // Hangs the popup list to the right of the column.
    void placeResourceList();
    void setUserProfile(const vms_common::kova_core_client::UserProfile& profile);
    void setThumbnailRequester(std::weak_ptr<vms_common::kova_core_client::ImageRequester> requester);

    Ui_LiveMenuView* form() const { return ui.get(); }
    LiveMenuResourceList& resourceList() { return resources; }
    const std::string& currentKind() const { return kind; }
    int currentMenu() const { return menu; }
    bool picked() const { return pickedFlag; }

signals:
    void showItem(const std::string& kind, const QString& id, bool flag);

public slots:
    void on_pbLayouts_pressed();
    void on_pbDevices_pressed();
    void on_pbDeviceSequense_pressed();
    void on_pbMultiLayout_pressed();
    void on_pbDatabase_clicked();
    void on_pbFaceMatch_clicked();
    void on_pbSearch_clicked();
    void on_pbEdgeRequest_clicked();
    void on_pbVideoTagging_clicked();
    void on_pbSystemEvents_pressed();
    void onPbEdgeRecordingsClicked();
    void dragStarted();
    void dragFinished();
    void hasLeftEvent();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The set-up every resource button makes before toggling the list.
    void bindResourceList(int configType, ryx::view::ResourceDelegate& delegate, const QString& iconName);
    void toggleResourceList(const std::string& newKind);
    void itemChosen(const QString& uid);
    void resetSelection();
    void hideResourceList();
    void showToolLayout(const char* title);
    // The menu's widget shown unless the hidden flag is set.
    void showMenuUnlessHidden();

    // The delegates outlive the list that paints with them.
    ryx::view::ResourceDelegate multiLayoutsDelegate;
    ryx::view::ResourceDelegate layoutsDelegate;
    ryx::view::ResourceDelegate sequencesDelegate;
    ryx::view::ResourceDelegate camerasDelegate;
    LiveMenuResourceList resources;  // a window of its own once constructed
    QCustomMultiCheckButtonGroup menuGroup;
    std::unique_ptr<Ui_LiveMenuView> ui;
    std::weak_ptr<vms_common::kova_core_client::ImageRequester> thumbnails;
    std::string kind;
    int menu = MenuNone;
    bool hiddenFlag = false;
    bool pickedFlag = false;
};
