/*
 * Draws one cell per monitor in a horizontal list and turns clicks and drops on a cell into calls
 * that carry the monitor's tag. The model drives it: a change of selection or data refreshes the
 * cells in place, while added or removed monitors rebuild them all. Drops travel from the cell
 * through the strip's forward methods to the callbacks set on the strip. Cells are matched to
 * monitors by index alone, so hidden monitors have cells too.
 */
#include "client/monitors/setup/monitor_icon_view.h"

#include "client/monitors/kova_monitor.h"
#include "client/monitors/monitors_model.h"
#include "client/monitors/setup/monitor_drops.h"
#include "client/monitors/setup/monitor_interaction.h"
#include "client/viewer/layouts/layout.h"
#include "client/widgets/base/widget_style.h"
#include "client/widgets/controls/custom_label.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMetaObject>
#include <QMimeData>

#include <algorithm>
#include <utility>

void Ui_MonitorColView::setupUi(QWidget* form)
{
    if (form->objectName().isEmpty()) {
        form->setObjectName(QStringLiteral("MonitorColView"));
    }
    form->resize(40, 25);
    // The strip adds up cell widths before the cells are laid out, so the width has to be fixed:
    // three shown cells give a minimum of 120.
    form->setFixedWidth(40);
    form->setMouseTracking(true);
    form->setAcceptDrops(true);
    form->setStyleSheet(QStringLiteral("border:none;"));
    ipMonitorImage = new QCustomLabel(form);
    ipMonitorImage->setObjectName(QStringLiteral("ipMonitorImage"));
    ipMonitorImage->setGeometry(9, 7, 22, 18);
    ipMonitorImage->setMouseTracking(true);
    ipMonitorImage->setAcceptDrops(true);
    // Created after the picture and overlapping it, so the number is drawn on top.
    laMonitorNr = new QCustomLabel(form);
    laMonitorNr->setObjectName(QStringLiteral("laMonitorNr"));
    laMonitorNr->setGeometry(11, 8, 18, 13);
    laMonitorNr->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    laMonitorNr->setMouseTracking(true);
    laMonitorNr->setAcceptDrops(true);
    laMonitorNr->setAlignment(Qt::AlignCenter);
    laMonitorNr->setTextInteractionFlags(Qt::NoTextInteraction);
    retranslateUi(form);
    QMetaObject::connectSlotsByName(form);
}

void Ui_MonitorColView::retranslateUi(QWidget* form)
{
    form->setWindowTitle(QString());
    form->setToolTip(QString());
    // Placeholders until showMonitor runs; a cell built with a null monitor keeps them. Setting
    // the state here also spares an idle monitor a second restyling, as its look then matches
    // already.
    setStyleProperty(ipMonitorImage, "state", QStringLiteral("idle"));
    laMonitorNr->setText(QStringLiteral("1"));
}

MonitorColView::MonitorColView(IMonitorInteraction* interaction, TKovaMonitor* monitor, QWidget* parent)
    : QCustomWidget(parent), interaction_(interaction), ui_(std::make_unique<Ui_MonitorColView>())
{
    ui_->setupUi(this);
    showMonitor(monitor);
}

MonitorColView::~MonitorColView() = default;

QString MonitorColView::toolTipFor(TKovaMonitor* monitor)
{
    const auto tr = [](const char* text) { return QCoreApplication::translate("MonitorColView", text); };
    const QString name = QString::fromStdString(monitor->name());
    const QString address = QString::fromStdString(monitor->address());
    switch (monitor->kind()) {
    case ILayoutMonitorView::kLocalScreen:
        if (monitor->layout() != nullptr) {
            // Passing both texts in one arg call replaces the markers in a single pass, so a
            // monitor name that itself contains "%2" is shown as it is. The two-part texts below
            // rely on the same.
            return tr("Local: %1, Layout: %2").arg(name, QString::fromStdString(monitor->layout()->sectionName));
        }
        return tr("Local: %1").arg(name);
    case ILayoutMonitorView::kDecoder:
        return tr("Decoder: %1, at %2").arg(name, address);
    case ILayoutMonitorView::kRemoteClient:
        return tr("Remote Client: %1, at %2").arg(name, address);
    case ILayoutMonitorView::kUnsupportedDecoder:
        return tr("Pelmar decoder: %1, at %2").arg(name, address);
    default:
        return tr("Unknown");
    }
}

void MonitorColView::showMonitor(TKovaMonitor* monitor)
{
    if (monitor == nullptr) {
        return;
    }
    tag_ = monitor->tag();
    ui_->laMonitorNr->setText(QString::number(monitor->number()));
    setToolTip(toolTipFor(monitor));
    showMonitorSelectorLook(this, ui_->laMonitorNr, ui_->ipMonitorImage, monitor);
}

void MonitorColView::mousePressEvent(QMouseEvent* /*event*/)
{
    if (!isEnabled() || interaction_ == nullptr) {
        return;
    }
    // The cell does not change its own look here; that happens in showMonitor when the strip is
    // next refreshed.
    interaction_->selectMonitor(tag_);
}

void MonitorColView::dragEnterEvent(QDragEnterEvent* event)
{
    enterMonitorDrag(event);
}

void MonitorColView::dropEvent(QDropEvent* event)
{
    // The result covers the whole text: one bad line leaves the event unaccepted even though the
    // good lines have been handed on.
    const bool accepted = handleMonitorDrop(event->mimeData()->text(), QString::fromStdString(tag_), onLayoutDropped,
                                            onMultiLayoutDropped);
    event->setAccepted(accepted);
}

MonitorIconView::MonitorIconView(QWidget* parent) : QListWidget(parent)
{
    setObjectName(QStringLiteral("MonitorIconView"));
    setFlow(QListView::LeftToRight);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAcceptDrops(true);
}

MonitorIconView::~MonitorIconView() = default;

void MonitorIconView::update(const GenericModel* /*model*/)
{
}

void MonitorIconView::update(const GenericModel* model, int code)
{
    // Any other kind of model, or a null one, leaves the strip as it is.
    const auto* monitors = dynamic_cast<const MonitorsModel*>(model);
    if (monitors == nullptr) {
        return;
    }
    int width = 0;
    if (code == MonitorsModel::kSelectionChanged || code == MonitorsModel::kMonitorDataChanged) {
        // A monitor appended before its rebuild arrives has no cell yet.
        const int rows = std::min(count(), monitors->getMonitorCount());
        // Row i stands for monitor i. Hidden monitors keep their row, which is what lets the
        // model's selected index serve directly as the current row below.
        for (int i = 0; i < rows; ++i) {
            TKovaMonitor* monitor = monitors->getMonitor(i);
            const bool shown = isMonitorShownInSelectors(monitor);
            item(i)->setHidden(!shown);
            auto* cell = qobject_cast<MonitorColView*>(itemWidget(item(i)));
            if (cell != nullptr) {
                cell->showMonitor(monitor);
                width += shown ? cell->width() : 0;
            }
        }
        // The scroll bars are off, so the strip asks for enough width to show every visible cell;
        // hidden ones add nothing.
        setMinimumWidth(width);
        setCurrentRow(monitors->getSelectedIndex());
    } else if (code == MonitorsModel::kMonitorsAdded || code == MonitorsModel::kMonitorRemoved) {
        // Deletes the entries and, with them, the cells the list owns, so no pointer to a cell may
        // be kept across a rebuild.
        clear();
        for (int i = 0; i < monitors->getMonitorCount(); ++i) {
            TKovaMonitor* monitor = monitors->getMonitor(i);
            // The cell takes the interaction pointer as it is now, so it has to be set before the
            // first rebuild; a later change reaches only cells made afterwards.
            auto* cell = new MonitorColView(interaction, monitor);
            // Goes through the strip instead of copying its callback, so callbacks set or replaced
            // after the cells were made still take effect. Capturing this is sound because the
            // list owns the cell.
            cell->onLayoutDropped = [this](const QString& tag, const QString& layout) {
                forwardLayoutDrop(tag, layout);
            };
            cell->onMultiLayoutDropped = [this](const QString& multiLayout) { forwardMultiLayoutDrop(multiLayout); };
            auto* entry = new QListWidgetItem();
            entry->setSizeHint(QSize(cell->width(), height()));
            // The entry must be in the list before it can be given a widget or be hidden, so both
            // follow this call.
            addItem(entry);
            setItemWidget(entry, cell);
            const bool shown = isMonitorShownInSelectors(monitor);
            entry->setHidden(!shown);
            width += shown ? cell->width() : 0;
        }
        setMinimumWidth(width);
    }
}

void MonitorIconView::setDropForwarders(LayoutDropped layoutDropped, MultiLayoutDropped multiLayoutDropped)
{
    onLayoutDropped = std::move(layoutDropped);
    onMultiLayoutDropped = std::move(multiLayoutDropped);
}

void MonitorIconView::forwardLayoutDrop(const QString& tag, const QString& layout)
{
    // Without a callback the drop is silently let go, yet the cell still reports it as accepted,
    // since its own forwarding function is set.
    if (onLayoutDropped) {
        onLayoutDropped(tag, layout);
    }
}

void MonitorIconView::forwardMultiLayoutDrop(const QString& multiLayout)
{
    if (onMultiLayoutDropped) {
        onMultiLayoutDropped(multiLayout);
    }
}
