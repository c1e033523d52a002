// A camera tab's own Designer form, placed on its page of the camera form where the tab's settings stand:
// the form is made on a frame of its own, which goes into the page's layout at the settings' place, so
// that the page looks and lays out as one form.
//
//   frame_ = placeCameraTabForm(*own_, *page.frame, 2);   // after page.setupUi(...)
//
// UI thread only.
#pragma once

#include <QBoxLayout>
#include <QFrame>

// The frame belongs to the holder's widget; index is the place among the holder layout's items.
template <typename Form>
QFrame* placeCameraTabForm(Form& form, QWidget& holder, int index)
{
    auto* frame = new QFrame(&holder);
    form.setupUi(frame);
    static_cast<QBoxLayout*>(holder.layout())->insertWidget(index, frame);
    return frame;
}
