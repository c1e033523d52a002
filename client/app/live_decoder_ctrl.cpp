#include "client/app/live_decoder_ctrl.h"

#include "client/mainwindow/window/layout_panel_view.h"

void LiveDecoderCtrl::showInMonitorWindow(QWidget* window)
{
    control_.showIn(qobject_cast<BasicLayoutPanelView*>(window));
}

void LiveDecoderCtrl::setMonitors(MonitorsCtrl* monitors)
{
    control_.setDecoders(monitors != nullptr ? monitors->monitors() : std::vector<ILayoutMonitorView*>());
}

void LiveDecoderCtrl::selectDecoderOf(ILayoutMonitorView* monitor)
{
    if (monitor != nullptr) {
        control_.selectDecoder(monitor->name(), monitor->address());
    }
}
