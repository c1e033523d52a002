#include "client/viewer/panels/viewer_panel.h"
#include "client/viewer/panels/panel_ini_guard.h"

#include "ui_viewer_panel.h"
#include "ui_viewer_panel_settings.h"

#include "client/widgets/drawing/mouse_events.h"
#include "client/widgets/helpers/ui_helpers.h"
#include "common/base/ini/ini_file.h"
#include "common/base/scaling/layout_scaler.h"
#include "common/base/text/text_conversions.h"
#include "common/system/logger/logger.h"
#include "common/system/logger/logger_exception.h"

#include <QApplication>
#include <QChildEvent>
#include <QCursor>
#include <QFile>
#include <QFrame>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>

namespace {

using vms_common::core::base64DecodeExact;
using vms_common::core::base64Encode;

// Halves go upward, as the panel rounds every mouse position.
QPoint viewerPanelRounded(const QPointF& point)
{
    return {static_cast<int>(std::floor(point.x() + 0.5)), static_cast<int>(std::floor(point.y() + 0.5))};
}

// A stored or scaled rectangle comes from a layouts ini text: each number is kept within what a widget can take, so
// that no edge computed from it (left + width - 1) leaves the int range. A negative size stays empty.
QRect viewerPanelStoredRect(int64_t left, int64_t top, int64_t width, int64_t height)
{
    const auto coordinate = [](int64_t value) {
        return static_cast<int>(std::clamp<int64_t>(value, -QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    };
    const auto extent = [](int64_t value) { return static_cast<int>(std::clamp<int64_t>(value, 0, QWIDGETSIZE_MAX)); };
    return {coordinate(left), coordinate(top), extent(width), extent(height)};
}

TfoViewerPanel::Tag viewerPanelNewTag()
{
    // A version-4 uuid from the system's random source; its entropy error leaves the panel unbuilt.
    const boost::uuids::uuid uuid = boost::uuids::random_generator()();
    TfoViewerPanel::Tag tag{};
    std::copy(uuid.begin(), uuid.end(), tag.begin());
    return tag;
}

}  // namespace

TfoViewerPanel::TfoViewerPanel(QWidget* parent) : QCustomWidget(parent), tag(viewerPanelNewTag())
{
    panelUi = new Ui_foViewerPanel();
    panelUi->setupUi(this);
    setBorder(false);
    setFocusPolicy(Qt::ClickFocus);
    positioning.widget = this;
    positioning.minimumSize = QSize(120, 120);
    // The layout installs snapRect later; the rules always ask through the member.
    positioning.adjust = [this](const QRect& proposed) { return snapRect ? snapRect(proposed) : PanelSnapEdges{}; };
}

TfoViewerPanel::~TfoViewerPanel()
{
    delete settingsUi_;
    delete panelUi;
}

QFrame& TfoViewerPanel::settingsFrame()
{
    if (settingsFrame_ != nullptr) {
        return *settingsFrame_;
    }
    settingsFrame_ = new QFrame(this);
    settingsFrame_->hide();
    settingsUi_ = new Ui_foViewerPanelSettings();
    settingsUi_->setupUi(settingsFrame_);
    settingsFrame_->setGeometry(1, 1, width() - 2, height() - 2);
    // The panel's first child, as it would have been built with the panel.
    settingsFrame_->lower();
    settingsUi_->paSizeGrip->setVisible(sizeGripShown_);
    settingsUi_->laDeviceName->setText(deviceCaption_);
    if (iconFile_) {
        showIcon();
    }
    return *settingsFrame_;
}

void TfoViewerPanel::showIcon()
{
    const QString path = QStringLiteral(":/panels/images/panel icons/") + QString::fromStdString(*iconFile_);
    settingsUi_->laPanelIcon->setPixmap(QFile::exists(path) ? QPixmap(path) : QPixmap());
}

void TfoViewerPanel::clearCallbacks()
{
    onSelected = nullptr;
    onSettingsChanged = nullptr;
    onGeometryChanged = nullptr;
}

bool TfoViewerPanel::setTagText(const std::string& text)
{
    const std::optional<std::string> bytes = base64DecodeExact(text);
    if (!bytes || bytes->size() != tag.size()) {
        vms_common::logger::Logger::instance().debugf(
            "TfoViewerPanel: the stored tag \"%s\" is not 16 bytes of base64; the panel keeps its own tag",
            text.substr(0, 64).c_str());
        return false;
    }
    std::copy(bytes->begin(), bytes->end(), tag.begin());
    return true;
}

void TfoViewerPanel::loadTag(const kova::TIniFile& ini, const std::string& section, int index)
{
    const std::string text = ini.readString(section, panelKey(index, "tag"), std::string());
    if (!text.empty()) {
        setTagText(text);
    }
}

void TfoViewerPanel::loadGeometry(const kova::TIniFile& ini, const std::string& section, int index)
{
    unscaledGeometry = viewerPanelStoredRect(
        ini.readInteger(section, panelKey(index, "Left"), 0), ini.readInteger(section, panelKey(index, "Top"), 0),
        ini.readInteger(section, panelKey(index, "Width"), 0), ini.readInteger(section, panelKey(index, "Height"), 0));
    QWidget::setGeometry(unscaledGeometry);
}

void TfoViewerPanel::loadFromIni(kova::TIniFile& ini, const std::string& section, int index)
{
    scaled = false;
    panelGuardedIni(PanelIniLogLevel::Debug, "loadFromIni", [&] {
        setName(ini.readString(section, panelKey(index, "Name"), std::string()));
        id = ini.readInteger(section, panelKey(index, "Id"), 0);
        // Only the key: what a kind restores by tag is its own loadTag's business.
        TfoViewerPanel::loadTag(ini, section, index);
        loadGeometry(ini, section, index);
    });
}

void TfoViewerPanel::saveToIni(kova::TIniFile& ini, const std::string& section, int index) const
{
    panelGuardedIni(PanelIniLogLevel::Debug, "saveToIni", [&] {
        const QRect shown = scaled ? unscaledGeometry : QRect(pos(), size());
        ini.writeInteger(section, panelKey(index, "Left"), shown.x());
        ini.writeInteger(section, panelKey(index, "Top"), shown.y());
        ini.writeInteger(section, panelKey(index, "Width"), shown.width());
        ini.writeInteger(section, panelKey(index, "Height"), shown.height());
        ini.writeInteger(section, panelKey(index, "Type"), getPanelType());
        ini.writeString(section, panelKey(index, "Name"), name);
        ini.writeInteger(section, panelKey(index, "Id"), id);
        ini.writeString(section, panelKey(index, "tag"), base64Encode(tag.data(), tag.size()));
    });
}

QString TfoViewerPanel::getTagText() const
{
    return QString::fromStdString(base64Encode(tag.data(), tag.size()));
}

void TfoViewerPanel::setEditMode(bool on)
{
    editMode = on;
    if (on) {
        settingsFrame().show();
    } else if (settingsFrame_ != nullptr) {
        settingsFrame_->hide();
    }
}

void TfoViewerPanel::setSelected(bool on)
{
    selected = on;
    if (!alwaysSelectable && !(canSelect && canSelect())) {
        // The flag keeps the request; the layout only refused to show it.
        setBorder(false);
        return;
    }
    setBorder(selected);
    if (selected) {
        raise();
        if (onSelected) {
            onSelected(this);
        }
    }
}

void TfoViewerPanel::setBorder(bool on)
{
    const QString value = on ? QStringLiteral("true") : QStringLiteral("false");
    // The same border again leaves the style as it is: polishing a panel again matches its style rules anew.
    if (property("border").toString() != value) {
        setStyleProperty(this, "border", value);
    }
    if (canSelect && canSelect()) {
        sizeGripShown_ = on;
        if (settingsUi_ != nullptr) {
            settingsUi_->paSizeGrip->setVisible(on);
        }
    }
}

void TfoViewerPanel::setDeviceCaption(const std::string& text)
{
    deviceCaption_ = QString::fromStdString(text);
    if (settingsUi_ != nullptr) {
        settingsUi_->laDeviceName->setText(deviceCaption_);
    }
}

std::string TfoViewerPanel::deviceCaption() const
{
    return deviceCaption_.toStdString();
}

void TfoViewerPanel::setIcon(const std::string& fileName)
{
    iconFile_ = fileName;
    if (settingsUi_ != nullptr) {
        showIcon();
    }
}

void TfoViewerPanel::scaleGeometry(const LayoutScaler& scaler)
{
    if (!scaled && unscaledGeometry == QRect(0, 0, 0, 0)) {
        unscaledGeometry = QRect(pos(), size());
    }
    const QRect& from = unscaledGeometry;
    const LayoutRect mapped = scaler.mapRect({from.x(), from.y(), from.x() + from.width(), from.y() + from.height()});
    // A scale far up may take the edges to the ends of the int range: the size is taken in 64 bits.
    QWidget::setGeometry(viewerPanelStoredRect(mapped.left, mapped.top, int64_t{mapped.right} - mapped.left,
                                               int64_t{mapped.bottom} - mapped.top));
    scaled = true;
}

void TfoViewerPanel::restoreUnscaledGeometry(const kova::TIniFile& ini, const std::string& section, int index)
{
    if (scaled) {
        loadGeometry(ini, section, index);
        scaled = false;
    }
}

void TfoViewerPanel::copyPlacement(const TfoViewerPanel& other)
{
    setEditMode(other.editMode);
    setSelected(other.selected);
    positioning.gridSize = other.positioning.gridSize;
    positioning.setSnapToGrid(other.positioning.snapToGrid);
    placementChanged = positioning.setSize(other.size());
    placementChanged = positioning.setPosition(other.pos());
    setDeviceCaption(other.deviceCaption());
    placementChanged = positioning.setPosition(other.pos());
}

void TfoViewerPanel::assignFrom(const TfoViewerPanel& other)
{
    copyPlacement(other);
    setName(other.name);
    id = other.id;
}

void TfoViewerPanel::mousePressed(QMouseEvent* event)
{
    vms_common::logger::guardedCall("TfoViewerPanel::mousePressed", [&] {
        if (!selected) {
            mousePressEvent(event);
        }
        emit mouseDown(event->button(), viewerPanelRounded(event->localPos()).x(),
                       viewerPanelRounded(event->localPos()).y());
    });
}

void TfoViewerPanel::mousePressEvent(QMouseEvent* event)
{
    if (!editMode) {
        return;
    }
    setSelected(true);
    pressed = true;
    const QPoint point = viewerPanelRounded(event->localPos());
    resizing =
        point.x() >= width() - 9 && point.x() <= width() - 1 && point.y() >= height() - 9 && point.y() <= height() - 1;
    pressPoint = point;
}

void TfoViewerPanel::mouseMoveEvent(QMouseEvent* event)
{
    if (!editMode || !pressed || event->buttons() != Qt::LeftButton) {
        return;
    }
    if (alignsToPanels() && onDragMove) {
        onDragMove(id);
    }
    const QPoint point = viewerPanelRounded(event->localPos());
    bool changed = false;
    if (resizing) {
        QApplication::setOverrideCursor(QCursor(Qt::SizeFDiagCursor));
        changed = positioning.resize(QSize(point.x(), point.y()), Qt::Key_unknown);
    } else {
        const QPoint target = mapToParent(point) - pressPoint;
        QApplication::setOverrideCursor(QCursor(Qt::SizeAllCursor));
        changed = positioning.move(target, Qt::Key_unknown);
    }
    placementChanged = changed;
    if (changed && onGeometryChanged) {
        onGeometryChanged();
    }
}

void TfoViewerPanel::mouseReleaseEvent(QMouseEvent* event)
{
    Q_UNUSED(event);
    if (!editMode) {
        if (!selected) {
            setSelected(true);
        }
        if (alignsToPanels() && onDragEnd) {
            onDragEnd();
        }
        // A selection callback may have switched edit mode on.
        if (!editMode) {
            return;
        }
    }
    if (alignsToPanels() && onDragEnd) {
        onDragEnd();
    }
    pressed = false;
    resizing = false;
    restoreOverrideCursors();
}

void TfoViewerPanel::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!editMode && relayMouseEvents) {
        relayMouseEvents->relayDoubleClick(name, 0, 0);
    }
    if (mouseEvents) {
        mouseEvents->mouseDoubleClickEvent(event);
    }
}

void TfoViewerPanel::keyPressEvent(QKeyEvent* event)
{
    if (!editMode) {
        return;
    }
    if (event->key() == Qt::Key_Delete && onDeleteRequested) {
        onDeleteRequested();
        return;
    }
    const bool arrow = event->key() == Qt::Key_Left || event->key() == Qt::Key_Right || event->key() == Qt::Key_Up ||
                       event->key() == Qt::Key_Down;
    if (arrow && (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier))) {
        const bool changed = positioning.handleKeyEvent(event);
        placementChanged = changed;
        if (changed && onGeometryChanged) {
            onGeometryChanged();
        }
    }
}

void TfoViewerPanel::resizeEvent(QResizeEvent* event)
{
    if (settingsFrame_ != nullptr) {
        settingsFrame_->resize(width() - 2, height() - 2);
    }
    if (onResized) {
        onResized();
    }
    QCustomWidget::resizeEvent(event);
}

void TfoViewerPanel::watchChild(QObject* child, bool add)
{
    // QObject calls only: a removed child may already be past its QWidget destructor.
    QList<QObject*> watched{child};
    for (QObject* grandChild : child->children()) {
        if (grandChild->isWidgetType()) {
            watched.append(grandChild);
        }
    }
    for (QObject* object : watched) {
        if (add) {
            object->installEventFilter(this);
        } else {
            object->removeEventFilter(this);
        }
    }
}

void TfoViewerPanel::childEvent(QChildEvent* event)
{
    QCustomWidget::childEvent(event);
    if (!event->child()->isWidgetType()) {
        return;
    }
    if (event->type() == QEvent::ChildAdded) {
        watchChild(event->child(), true);
    } else if (event->type() == QEvent::ChildRemoved) {
        watchChild(event->child(), false);
    }
}

bool TfoViewerPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress && alwaysSelectable) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint point = viewerPanelRounded(mouse->localPos());
        emit mouseDown(mouse->button(), point.x(), point.y());
    }
    // Every widget of a window sees its activation change; passed on, one child's would reach the panel's
    // deactivate, which detaches a video panel from its device.
    if (event->type() == QEvent::ActivationChange && watched != this) {
        return false;
    }
    return QCustomWidget::eventFilter(watched, event);
}
