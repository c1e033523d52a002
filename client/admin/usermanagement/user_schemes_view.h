// The user schemes page of the setup mode: the schemes of the user server as a searchable list with add,
// delete and copy, and the selected scheme's name, its 26 event colours and its default export folder. The
// page owns its REST collection client and the scheme service (UserSchemeService) and shows the connection
// in its status strip:
//
//   UserSchemesView page;   // made once by its holder, without parent
//   page.show();            // disabled, subscribes, connects; enabled on the connection
//
// A scheme without export folder shows where its exports go, the user's Documents folder, in the empty field
// (its placeholder text): only shown, never sent. The Delete key deletes the selected schemes (after a confirmation); every
// other key stays on the page. UI thread only; the client's threads reach it through post.
#pragma once

#include "client/admin/usermanagement/um_connected_page.h"
#include "client/widgets/fields/validator_kinds.h"
#include "common/http/rest_collection/rest_collection_client.h"

#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <string>

class Ui_UserSchemesView;
class UserSchemeService;

class UserSchemesView : public UmServicePage<Ui_UserSchemesView, UserSchemeService> {
public:
    // The folder an empty export folder stands for: the user's Documents folder, with a trailing "/".
    static QString defaultExportFolder();
    static constexpr size_t kColours = 26;

    // The colour keys in the order the page hands their editors to the service.
    static const std::array<const char*, kColours>& colourKeys();

    // Built without parent; the argument is not used.
    explicit UserSchemesView(QWidget* parent = nullptr);
    ~UserSchemesView() override;
    UserSchemesView(const UserSchemesView&) = delete;
    UserSchemesView& operator=(const UserSchemesView&) = delete;

    UserSchemeService& schemes() { return *service; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    ValidatorFileSelector exportFolder;
    ValidatorLineEdit nameField;
    std::array<ValidatorCustomColorButton, kColours> colours;
};
