#include "client/mainwindow/window/layout_panel_view.h"

#include "client/config/layout_records.h"
#include "client/mainwindow/bar/monitor_bar_view.h"
#include "client/mainwindow/menu/live_menu_view.h"
#include "common/model/environment/client_environment.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QMimeData>
#include <QMoveEvent>
#include <QScrollArea>
#include <QShowEvent>

namespace {

// Separates the entries of a dragged text: a slash, the letter n, a slash, the letter r.
constexpr char kLayoutDragEntrySeparator[] = "/n/r";
constexpr char kSystemEvents[] = "System Events";

std::vector<std::string> splitNonEmpty(const std::string& text, const std::string& separator)
{
    std::vector<std::string> parts;
    size_t from = 0;
    while (from <= text.size()) {
        const size_t end = text.find(separator, from);
        const size_t stop = end == std::string::npos ? text.size() : end;
        if (stop > from) {
            parts.push_back(text.substr(from, stop - from));
        }
        if (end == std::string::npos) {
            break;
        }
        from = end + separator.size();
    }
    return parts;
}

}  // namespace

std::vector<std::vector<std::string>> layoutDragEntries(const std::string& text)
{
    std::vector<std::vector<std::string>> entries;
    for (const std::string& entry : splitNonEmpty(text, kLayoutDragEntrySeparator)) {
        entries.push_back(splitNonEmpty(entry, ";"));
    }
    return entries;
}

BasicLayoutPanelView::BasicLayoutPanelView(QWidget* parent)
    : QCustomWidget(parent), ui(std::make_unique<Ui_BasicLayoutPanelView>()),
      layoutType(vms_common::config::LayoutConfig().typeName()),
      multiLayoutType(vms_common::config::MultiLayoutConfig().typeName()),
      deviceType(vms_common::config::DeviceConfig().typeName()),
      deviceGroupType(vms_common::config::DeviceGroupConfig().typeName())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("BasicLayoutPanelView"));
    ui->paTabs->hide();
    ui->paServerPicker->hide();
    ui->paSetupButtons->hide();
    ui->paLiveMenu->hide();
    connect(ui->paLayout, &QCustomWidget::mouseDown, this, &BasicLayoutPanelView::layoutAreaMouseDown);
    connect(ui->paLayout, &QCustomWidget::dragEnter, this, &BasicLayoutPanelView::handleDragEnter);
    connect(ui->paLayout, &QCustomWidget::dragLeave, this, &BasicLayoutPanelView::handleDragLeave);
    connect(ui->paLayout, &QCustomWidget::dragMove, this, &BasicLayoutPanelView::handleDragMove);
    connect(ui->paLayout, &QCustomWidget::drop, this, &BasicLayoutPanelView::handleDrop);
    connect(ui->paLiveMenu, &LiveMenuView::showItem, this, &BasicLayoutPanelView::showItem);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
}

BasicLayoutPanelView::~BasicLayoutPanelView() = default;

QScrollArea* BasicLayoutPanelView::scrollArea() const
{
    return ui->scrollArea;
}

QCustomWidget* BasicLayoutPanelView::layoutArea() const
{
    return ui->paLayout;
}

MonitorBarView* BasicLayoutPanelView::monitorBar() const
{
    return ui->paMonitorBar;
}

QFrame* BasicLayoutPanelView::tabs() const
{
    return ui->paTabs;
}

QFrame* BasicLayoutPanelView::serverPicker() const
{
    return ui->paServerPicker;
}

QWidget* BasicLayoutPanelView::setupButtons() const
{
    return ui->paSetupButtons;
}

LiveMenuView* BasicLayoutPanelView::liveMenu() const
{
    return ui->paLiveMenu;
}

void BasicLayoutPanelView::setLiveMenuState(int state)
{
    ui->paLiveMenu->setMenuHidden(state != 0);
}

void BasicLayoutPanelView::setLiveMenuMode(int mode)
{
    ui->paLiveMenu->setMenu(mode);
}

void BasicLayoutPanelView::resizeLiveMenuPopup()
{
    ui->paLiveMenu->placeResourceList();
}

void BasicLayoutPanelView::showItem(const std::string& type, const QString& uid, bool select)
{
    if (type == layoutType) {
        if (showLayout) {
            showLayout(uid, select);
        }
    } else if (type == multiLayoutType) {
        if (showMultiLayout) {
            showMultiLayout(uid, select);
        }
    } else if (type == deviceType) {
        if (showDevice) {
            showDevice(uid);
        }
    } else if (type == deviceGroupType) {
        if (showDeviceGroup) {
            showDeviceGroup(uid);
        }
    } else if (type == kSystemEvents) {
        if (showSystemEvents) {
            showSystemEvents(QString::fromLatin1(kSystemEvents));
        }
    }
}

void BasicLayoutPanelView::layoutAreaMouseDown(Qt::MouseButton, int, int)
{
    if (onLayoutClick) {
        onLayoutClick(this);
    }
}

bool BasicLayoutPanelView::isLayoutEntry(const std::vector<std::string>& entry) const
{
    return !entry.empty() && !vms_common::kova_core_client::ClientEnvironment::instance().setupMode &&
           (entry.front() == layoutType || entry.front() == multiLayoutType);
}

void BasicLayoutPanelView::handleDragEnter(QDragEnterEvent* event)
{
    const std::string text = event->mimeData() != nullptr ? event->mimeData()->text().toStdString() : std::string();
    for (const std::vector<std::string>& entry : layoutDragEntries(text)) {
        if (!isLayoutEntry(entry)) {
            event->ignore();
            return;
        }
    }
    event->acceptProposedAction();
}

void BasicLayoutPanelView::handleDragLeave(QDragLeaveEvent*)
{
}

void BasicLayoutPanelView::handleDragMove(QDragMoveEvent*)
{
}

void BasicLayoutPanelView::handleDrop(QDropEvent* event)
{
    const std::string text = event->mimeData() != nullptr ? event->mimeData()->text().toStdString() : std::string();
    bool allLayouts = true;
    for (const std::vector<std::string>& entry : layoutDragEntries(text)) {
        if (!isLayoutEntry(entry)) {
            allLayouts = false;
            continue;
        }
        // An entry without a uid names no layout to show.
        if (entry.size() >= 2) {
            showItem(entry[0], QString::fromStdString(entry[1]), true);
        }
    }
    if (allLayouts) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void BasicLayoutPanelView::closeEvent(QCloseEvent* event)
{
    event->ignore();
    if (onClose) {
        onClose();
    }
}

void BasicLayoutPanelView::moveEvent(QMoveEvent* event)
{
    ui->paLiveMenu->placeResourceList();
    QCustomWidget::moveEvent(event);
}

void BasicLayoutPanelView::showEvent(QShowEvent* event)
{
    setAttribute(Qt::WA_Mapped);
    QCustomWidget::showEvent(event);
}
