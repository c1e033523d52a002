// The pages of a tab widget that scroll inside it: a window smaller than a page (a screen at 200 %) keeps the
// tab bar and the page's frame in view and scrolls the page's contents, instead of growing the tab widget, and
// with it whatever holds it, beyond the window.
//
//   form_->setupUi(this);
//   vexor::ui::scrollTabPages(*form_->devicesTabs);   // before the pages are shown or their widgets hidden
//
// Each page keeps its object and its place in the tab widget; its layout, with every widget in it, and its
// other child widgets move onto a contents widget ("<page>Contents") inside a frameless scroll area
// ("<page>Scroll") that fills the page. A page without a layout is left as it is. UI thread only.
#pragma once

class QTabWidget;
class QWidget;

namespace vexor::ui {

void scrollTabPages(QTabWidget& tabs);
// The same for one page.
void scrollPage(QWidget& page);

}  // namespace vexor::ui
