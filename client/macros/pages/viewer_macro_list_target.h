// What the viewer macros page offers the list client of the user server (ViewerMacroApiClient): the
// operator's list, the answer whether a name is taken, the list's absence and arrival, and a save's answer.
// The page's controller implements it; the list client calls it on the UI thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vms_common::kova_core_client {
class MacroViewer;
}

namespace client_macros {

class ViewerMacroListTarget {
public:
    virtual ~ViewerMacroListTarget() = default;
    // Copies the list.
    virtual void setMacros(const std::vector<vms_common::kova_core_client::MacroViewer>& macros) = 0;
    // Shows or hides the name error of the macro being edited.
    virtual void setNameExists(bool exists) = 0;
    // The user's list is gone (a logout): nothing of it is shown, and the next user's is awaited.
    virtual void forgetMacros() {}
    // The user is logged in and the list has not come yet.
    virtual void awaitMacros() {}
    // A whole list came (after the setMacros of the same refresh).
    virtual void macrosArrived() {}
    // The user server answered a save: the macro of that id and tag (its uid text) stored, or that id removed.
    virtual void saveAnswered(int32_t id, const std::string& tag, bool removed) {}
};

}  // namespace client_macros
