/*
 * Adapts the server administration's ServerListView to IServerListView. The callback setters move
 * the given function into the matching public member of the real view, so a later call replaces
 * the earlier function. The view is held through a QPointer because a Qt parent may delete it
 * first; after that the setters do nothing and currentRow answers -1.
 */
#include "client/app/setup/setup_server_list_view.h"

#include "client/admin/servers/server_list_view.h"

#include <QPointer>

namespace {

class SetupServerListView final : public IServerListView {
public:
    SetupServerListView() : view_(new ServerListView()) {}
    // A holder's container may have taken the view as its child and deleted it already.
    ~SetupServerListView() override { delete view_.data(); }
    SetupServerListView(const SetupServerListView&) = delete;
    SetupServerListView& operator=(const SetupServerListView&) = delete;

    QWidget* widget() override { return view_.data(); }
    // Needs a live view: a reference cannot say that the view is gone, while widget() then returns
    // null.
    GenericView& genericView() override { return *view_; }
    int currentRow() override { return view_ ? view_->currentRow() : -1; }
    void setSearchCallback(std::function<void()> callback) override
    {
        set(&ServerListView::onSearchTextChanged, callback);
    }
    void setDoubleClickCallback(std::function<void()> callback) override
    {
        set(&ServerListView::onItemDoubleClicked, callback);
    }
    void setSelectCallback(std::function<void()> callback) override
    {
        set(&ServerListView::onCurrentServerChanged, callback);
    }
    void setDeleteCallback(std::function<void()> callback) override
    {
        set(&ServerListView::onDeleteKeyPressed, callback);
    }
    void setConfirmCallback(std::function<int()> callback) override
    {
        // Assigned directly because set() takes only callbacks that return nothing, and this one
        // returns an int.
        if (view_) {
            view_->onBeforeServerChange = std::move(callback);
        }
    }
    ServerListView* view() { return view_.data(); }

private:
    // The member pointer picks which callback of the view is replaced; the setter's argument is
    // moved from.
    void set(std::function<void()> ServerListView::*member, std::function<void()>& callback)
    {
        if (view_) {
            (*view_).*member = std::move(callback);
        }
    }

    QPointer<ServerListView> view_;
};

}  // namespace

std::unique_ptr<IServerListView> makeServerListView()
{
    return std::make_unique<SetupServerListView>();
}

ServerListView* serverListViewOf(IServerListView& view)
{
    // Null also comes back when the implementation matches but its view has been deleted.
    auto* real = dynamic_cast<SetupServerListView*>(&view);
    return real != nullptr ? real->view() : nullptr;
}
