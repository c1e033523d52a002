#include "client/mainwindow/menu/live_menu_view.h"

#include "client/viewer/layouts/layout_grid.h"
#include "client/viewer/layouts/layout_tag.h"
#include "client/views/generic/client_list_view.h"
#include "client/views/generic/config_ctrl.h"
#include "client/views/proxies/client_sort_filter_proxy_model.h"
#include "client/widgets/helpers/ui_helpers.h"
#include "common/model/environment/client_environment.h"
#include "common/server_link/rights/user_profile.h"
#include "common/server_link/thumbnails/image_requester.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QFrame>
#include <QIcon>
#include <QMetaObject>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

const QString kLiveMenuIcons = QStringLiteral(":/LiveMenu/images/LiveMenu/");

// Configuration types of the resource lists.
constexpr int kLayoutType = 1;
constexpr int kDeviceType = 3;
constexpr int kDeviceGroupType = 5;
constexpr int kMultiLayoutType = 8;

const std::string kKindMultiLayout = "multilayout";
const std::string kKindLayout = "layout";
const std::string kKindDeviceGroup = "devicegroup";
const std::string kKindDevice = "Device";

template <typename Button>
Button* menuButton(QWidget* parent, const char* name, const char* icon, QSize iconSize = QSize(24, 24))
{
    auto* button = new Button(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setFixedSize(50, 40);
    button->setIcon(QIcon(kLiveMenuIcons + QString::fromLatin1(icon) + QStringLiteral(".svg")));
    button->setIconSize(iconSize);
    button->setCheckable(false);
    button->setText(QString());
    return button;
}

QFrame* menuPage(const char* name)
{
    auto* page = new QFrame();
    page->setObjectName(QString::fromLatin1(name));
    return page;
}

QVBoxLayout* pageBox(QWidget* page, const char* name)
{
    auto* box = new QVBoxLayout(page);
    box->setObjectName(QString::fromLatin1(name));
    box->setSpacing(0);
    box->setContentsMargins(0, 5, 0, 0);
    return box;
}

bool isLayoutKind(const std::string& kind)
{
    return kind == kKindLayout || kind == kKindMultiLayout;
}

}  // namespace

void Ui_LiveMenuView::setupUi(QWidget* form)
{
    if (form->objectName().isEmpty()) {
        form->setObjectName(QStringLiteral("LiveMenuView"));
    }
    form->resize(50, 510);
    form->setMouseTracking(true);
    form->setWindowTitle(QStringLiteral("Form"));
    verticalLayout = new QVBoxLayout(form);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    widget = new QWidget(form);
    widget->setObjectName(QStringLiteral("widget"));
    verticalLayout->addWidget(widget);
    verticalLayout_2 = new QVBoxLayout(widget);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setSpacing(0);
    verticalLayout_2->setContentsMargins(0, 0, 0, 0);
    stackedWidget = new QStackedWidget(widget);
    stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    verticalLayout_2->addWidget(stackedWidget);

    liveMenu = menuPage("liveMenu");
    verticalLayout_3 = pageBox(liveMenu, "verticalLayout_3");
    pbMultiLayout = menuButton<QCustomMultiCheckButton>(liveMenu, "pbMultiLayout", "MultiLayouts");
    verticalLayout_3->addWidget(pbMultiLayout);
    pbLayouts = menuButton<QCustomMultiCheckButton>(liveMenu, "pbLayouts", "Layouts");
    verticalLayout_3->addWidget(pbLayouts);
    pbDeviceSequense = menuButton<QCustomMultiCheckButton>(liveMenu, "pbDeviceSequense", "CameraSequence");
    verticalLayout_3->addWidget(pbDeviceSequense);
    pbDevices = menuButton<QCustomMultiCheckButton>(liveMenu, "pbDevices", "Camera");
    verticalLayout_3->addWidget(pbDevices);
    verticalLayout_3->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    stackedWidget->addWidget(liveMenu);

    investigateMenu = menuPage("investigateMenu");
    verticalLayout_4 = pageBox(investigateMenu, "verticalLayout_4");
    pbSearch = menuButton<DraggablePushButton>(investigateMenu, "pbSearch", "Search");
    verticalLayout_4->addWidget(pbSearch);
    pbFaceMatch = menuButton<DraggablePushButton>(investigateMenu, "pbFaceMatch", "FaceMatch");
    verticalLayout_4->addWidget(pbFaceMatch);
    pbDatabase = menuButton<DraggablePushButton>(investigateMenu, "pbDatabase", "PersonDatabase");
    verticalLayout_4->addWidget(pbDatabase);
    pbEdgeRequest = menuButton<DraggablePushButton>(investigateMenu, "pbEdgeRequest", "EdgeSync", QSize(50, 40));
    verticalLayout_4->addWidget(pbEdgeRequest);
    pbSystemEvents = menuButton<QCustomMultiCheckButton>(investigateMenu, "pbSystemEvents", "SystemEvents");
    verticalLayout_4->addWidget(pbSystemEvents);
    pbVideoTagging = menuButton<DraggablePushButton>(investigateMenu, "pbVideoTagging", "VideoTag");
    verticalLayout_4->addWidget(pbVideoTagging);
    pbEdgeRecordings = menuButton<DraggablePushButton>(investigateMenu, "pbEdgeRecordings", "CameraEdgeRecording");
    verticalLayout_4->addWidget(pbEdgeRecordings);
    verticalLayout_4->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    stackedWidget->addWidget(investigateMenu);

    retranslateUi(form);
    stackedWidget->setCurrentIndex(1);
    QMetaObject::connectSlotsByName(form);
}

void Ui_LiveMenuView::retranslateUi(QWidget* /*form*/)
{
    const auto text = [](const char* source) { return QCoreApplication::translate("LiveMenuView", source); };
    // The buttons show icons only: the tooltip's words are also the name a screen reader says.
    const auto name = [&text](QAbstractButton* button, const char* source) {
        button->setToolTip(text(source));
        button->setAccessibleName(text(source));
    };
    name(pbMultiLayout, "Multi Layouts");
    name(pbLayouts, "Layouts");
    name(pbDeviceSequense, "Device Sequences");
    name(pbDevices, "Devices");
    name(pbSearch, "Event Search");
    name(pbFaceMatch, "Face Match");
    name(pbDatabase, "Database");
    name(pbEdgeRequest, "Edge Requests");
    name(pbSystemEvents, "System Events");
    name(pbVideoTagging, "Video Tagging");
    name(pbEdgeRecordings, "Edge Recordings");
}

LiveMenuView::LiveMenuView(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui_LiveMenuView>())
{
    ui->setupUi(this);
    // The style sheet's background of the column reaches a plain widget only so.
    setAttribute(Qt::WA_StyledBackground);
    connect(ui->pbEdgeRecordings, &QPushButton::clicked, this, &LiveMenuView::onPbEdgeRecordingsClicked);

    // The resource buttons: one checked at a time, a second press unchecks.
    menuGroup.clear();
    menuGroup.addButton(ui->pbLayouts, QStringLiteral("Layouts"), false, true, true);
    menuGroup.addButton(ui->pbMultiLayout, QStringLiteral("MultiLayouts"), false, true, true);
    menuGroup.addButton(ui->pbDevices, QStringLiteral("Camera"), false, true, true);
    menuGroup.addButton(ui->pbDeviceSequense, QStringLiteral("CameraSequence"), false, true, true);
    menuGroup.setIconExtension(QStringLiteral(".svg"));
    menuGroup.setIconFolder(kLiveMenuIcons);

    // The Tools buttons drag their special layouts as "layout;<tag>;<title>;2".
    const struct {
        DraggablePushButton* button;
        const char* icon;
        const char* title;
    } tools[] = {
        {ui->pbDatabase, "PersonDatabase", "Database"},
        {ui->pbSearch, "Search", "Vexor Search"},
        {ui->pbFaceMatch, "FaceMatch", "Vexor Match"},
        {ui->pbEdgeRequest, "EdgeSync", "Edge Request"},
        {ui->pbVideoTagging, "VideoTag", "Video Tags"},
        {ui->pbEdgeRecordings, "CameraEdgeRecording", "Edge Recordings"},
    };
    for (const auto& tool : tools) {
        tool.button->iconName = QString::fromLatin1(tool.icon);
        tool.button->iconExtension = QStringLiteral(".svg");
        tool.button->iconFolder = kLiveMenuIcons;
        tool.button->hoverPreview = true;
        tool.button->allowMultiCheck = false;
        tool.button->dragType = QString::fromStdString(kKindLayout);
        tool.button->dragUid = QString::fromStdString(layoutNameTag(tool.title));
        tool.button->dragName = QString::fromLatin1(tool.title);
        tool.button->dragCode = 2;
    }
    ui->pbSystemEvents->iconName = QStringLiteral("SystemEvents");
    ui->pbSystemEvents->iconExtension = QStringLiteral(".svg");
    ui->pbSystemEvents->iconFolder = kLiveMenuIcons;
    ui->pbSystemEvents->hoverPreview = true;
    ui->pbSystemEvents->allowMultiCheck = false;

    // The popup list: a frameless tool window of the monitor window, which the window manager keeps above it
    // (a plain window with a parent gets no transient owner on X11, and a press on the menu's next button
    // raises the monitor window over the list it opens).
    resources.setParent(this, Qt::Tool | Qt::FramelessWindowHint);
    // A window of its own: the window manager and a screen reader name it.
    resources.setWindowTitle(tr("Live menu"));
    ClientListView* list = resources.resourceList();
    list->setListDragEnabled(true);
    list->searchFrame()->show();
    list->buttonFrame()->hide();
    list->addCurrentUidCallback([this](const QString& uid) { itemChosen(uid); });
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    // Every list of the menu is painted by a resource delegate, whose rows all have one size.
    list->setUniformItemSizes(true);
    list->popupRows = 20;
    list->setIconPath(kLiveMenuIcons);
    resources.hide();
    connect(list, &ClientListView::dragStarted, this, &LiveMenuView::dragStarted);
    connect(list, &ClientListView::dragFinished, this, &LiveMenuView::dragFinished);
    connect(&resources, &LiveMenuResourceList::hasLeftEvent, this, &LiveMenuView::hasLeftEvent);

    // The row painters.
    layoutsDelegate.imageColumn = QStringLiteral("thumbnail");
    connect(&layoutsDelegate, &ryx::view::ResourceDelegate::onRequestImage, this,
            [](QModelIndex index, QSize size) { renderLayoutThumbnails(index, size); });
    camerasDelegate.imageColumn = QStringLiteral("thumbnail");
    camerasDelegate.detailColumns = QStringList{QStringLiteral("LocationName")};
    camerasDelegate.frameHighlighted = true;
    camerasDelegate.showStatus = true;
    connect(&camerasDelegate, &ryx::view::ResourceDelegate::onRequestImage, this,
            [this](QModelIndex index, QSize size) {
                if (const std::shared_ptr<vms_common::kova_core_client::ImageRequester> requester = thumbnails.lock()) {
                    requester->requestImage(index, size);
                }
            });
}

LiveMenuView::~LiveMenuView()
{
    menuGroup.clear();
}

void LiveMenuView::setThumbnailRequester(std::weak_ptr<vms_common::kova_core_client::ImageRequester> requester)
{
    thumbnails = std::move(requester);
}

void LiveMenuView::showMenuUnlessHidden()
{
    if (!hiddenFlag) {
        show();
    }
}

void LiveMenuView::hideResourceList()
{
    resources.hide();
    pickedFlag = false;
}

void LiveMenuView::setMenu(int mode)
{
    if (mode == MenuLive) {
        ui->stackedWidget->setCurrentWidget(ui->liveMenu);
        if (menu != MenuLive) {
            showMenuUnlessHidden();
        } else if (isVisible()) {
            hide();
            hideResourceList();
            resetSelection();
        } else {
            showMenuUnlessHidden();
        }
    } else if (mode == MenuTools) {
        ui->stackedWidget->setCurrentWidget(ui->investigateMenu);
        if (menu != MenuTools || !isVisible()) {
            showMenuUnlessHidden();
        } else {
            hide();
        }
        hideResourceList();
        resetSelection();
    } else {
        ui->stackedWidget->setCurrentWidget(ui->liveMenu);
        hide();
        hideResourceList();
        resetSelection();
    }
    menu = mode;
}

void LiveMenuView::setMenuHidden(bool hidden)
{
    hiddenFlag = hidden;
    hide();
}

void LiveMenuView::resetSelection()
{
    resources.resourceList()->clearCurrentUid();
    menuGroup.setButtonState(QString(), 0);
}

void LiveMenuView::placeResourceList()
{
    QPoint corner = mapToGlobal(QPoint(0, 0));
    corner.rx() += width();
    resources.move(corner);
}

void LiveMenuView::toggleResourceList(const std::string& newKind)
{
    placeResourceList();
    resources.setVisible(newKind != kind || !resources.isVisible());
    pickedFlag = false;
    kind = newKind;
}

void LiveMenuView::itemChosen(const QString& uid)
{
    if (uid == QLatin1String("-")) {
        toggleResourceList(kind);
        return;
    }
    emit showItem(kind, uid, false);
    pickedFlag = true;
    // Reports "-" again, which closes the list.
    resources.resourceList()->clearCurrentUid();
}

void LiveMenuView::bindResourceList(int configType, ryx::view::ResourceDelegate& delegate, const QString& iconName)
{
    ClientListView* list = resources.resourceList();
    list->resetFilter();
    list->clearSortOptions();
    if (IConfigCtrl* controller = configCtrlOfKind(configType)) {
        list->setConfigCtrl(controller);
    }
    list->setListDelegate(&delegate);
    list->setIconName(iconName);
}

void LiveMenuView::on_pbMultiLayout_pressed()
{
    bindResourceList(kMultiLayoutType, multiLayoutsDelegate, QStringLiteral("MultiLayouts"));
    resources.resourceList()->sortBy("Name");
    toggleResourceList(kKindMultiLayout);
}

void LiveMenuView::on_pbLayouts_pressed()
{
    bindResourceList(kLayoutType, layoutsDelegate, QStringLiteral("Layouts"));
    ClientListView* list = resources.resourceList();
    // Sub-type 2 layouts are never listed.
    if (auto* proxy = qobject_cast<ClientSortFilterProxyModel*>(list->model())) {
        proxy->setSubTypeFilter(2, true, true);
    }
    list->sortBy("Name");
    toggleResourceList(kKindLayout);
}

void LiveMenuView::on_pbDeviceSequense_pressed()
{
    bindResourceList(kDeviceGroupType, sequencesDelegate, QStringLiteral("CameraSequence"));
    ClientListView* list = resources.resourceList();
    if (auto* proxy = qobject_cast<ClientSortFilterProxyModel*>(list->model())) {
        proxy->setTextFilter(columnIndex(proxy->sourceModel(), QStringLiteral("DeviceSequence")),
                             QStringLiteral("true"), false);
    }
    list->sortBy("Name");
    toggleResourceList(kKindDeviceGroup);
}

void LiveMenuView::on_pbDevices_pressed()
{
    bindResourceList(kDeviceType, camerasDelegate, QStringLiteral("Camera"));
    ClientListView* list = resources.resourceList();
    if (auto* proxy = qobject_cast<ClientSortFilterProxyModel*>(list->model())) {
        proxy->setBoolFilter(columnIndex(proxy->sourceModel(), QStringLiteral("LocationName")), false);
    }
    list->setFilterColumn("LocationName");
    for (const char* option : {"Name", "DeviceId", "IP address", "Driver"}) {
        list->addSortOption(option);
    }
    list->sortBy("Name");
    toggleResourceList(kKindDevice);
}

void LiveMenuView::showToolLayout(const char* title)
{
    emit showItem(kKindLayout, QString::fromStdString(layoutNameTag(title)), false);
}

void LiveMenuView::on_pbDatabase_clicked()
{
    showToolLayout("Database");
}

void LiveMenuView::on_pbFaceMatch_clicked()
{
    showToolLayout("Vexor Match");
}

void LiveMenuView::on_pbSearch_clicked()
{
    showToolLayout("Vexor Search");
}

void LiveMenuView::on_pbEdgeRequest_clicked()
{
    showToolLayout("Edge Request");
}

void LiveMenuView::on_pbVideoTagging_clicked()
{
    showToolLayout("Video Tags");
}

void LiveMenuView::onPbEdgeRecordingsClicked()
{
    showToolLayout("Edge Recordings");
}

void LiveMenuView::on_pbSystemEvents_pressed()
{
    emit showItem("System Events", QString(), false);
}

void LiveMenuView::dragStarted()
{
    hideResourceList();
}

void LiveMenuView::dragFinished()
{
    pickedFlag = false;
    resources.setVisible(!isLayoutKind(kind));
}

void LiveMenuView::hasLeftEvent()
{
    if (!pickedFlag) {
        return;
    }
    const QPoint cursor = QCursor::pos();
    const QRect menuArea(mapToGlobal(QPoint(0, 0)), size());
    const int popupTop = mapToGlobal(QPoint(0, 0)).y();
    if (menuArea.contains(cursor) || cursor.y() <= popupTop) {
        return;
    }
    if (isLayoutKind(kind)) {
        hideResourceList();
    }
}

void LiveMenuView::setUserProfile(const vms_common::kova_core_client::UserProfile& profile)
{
    ui->pbMultiLayout->setVisible(profile.treeviewMultiLayouts);
    ui->pbLayouts->setVisible(profile.treeviewLayouts);
    ui->pbDevices->setVisible(profile.treeviewCameras);
    ui->pbDeviceSequense->setVisible(profile.treeviewCameraSequence);
    ui->pbDatabase->setVisible(profile.hasFeature("Database"));
    ui->pbSearch->setVisible(profile.hasFeature("Vexor Search"));
    ui->pbFaceMatch->setVisible(profile.hasFeature("Vexor Match"));
    ui->pbEdgeRequest->setVisible(profile.hasFeature("Edge Request"));
    ui->pbSystemEvents->setVisible(profile.hasFeature("System Events"));
    ui->pbVideoTagging->setVisible(profile.hasFeature("Video Tags"));
    const bool edgeView = vms_common::kova_core_client::ClientEnvironment::instance().options.getBool(
        vms_common::kova_core_client::ClientOption::EnableEdgeRecordingView);
    ui->pbEdgeRecordings->setVisible(edgeView && profile.hasFeature("Edge Recordings"));
}

void LiveMenuView::resizeEvent(QResizeEvent* event)
{
    resources.resize(resources.width(), height());
    QWidget::resizeEvent(event);
}

void LiveMenuView::hideEvent(QHideEvent* event)
{
    hideResourceList();
    resetSelection();
    QWidget::hideEvent(event);
}

void LiveMenuView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        resources.setWindowTitle(tr("Live menu"));
    }
    QWidget::changeEvent(event);
}
