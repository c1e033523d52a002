/*
 * Builds the user schemes page and ties its REST connection to the page being shown. The
 * constructor wraps the form's inputs in validators and hands them, with the list and its buttons,
 * to the scheme service, which does the editing from then on. Showing the page disables it,
 * subscribes the service and only then connects the client. The destructor disconnects the client
 * while the editors that its reports reach still exist.
 */
#include "client/admin/usermanagement/user_schemes_view.h"

#include "client/admin/usermanagement/um_resources.h"
#include "client/admin/usermanagement/user_scheme_service.h"
#include "client/widgets/controls/custom_color_button.h"
#include "client/widgets/helpers/ui_helpers.h"
#include "client/widgets/session/connection_settings.h"
#include "common/base/files/file_functions.h"
#include "common/http/login/http_current_login.h"

#include "ui_user_schemes_view.h"

#include <QEvent>
#include <QKeyEvent>

#include <vector>

namespace {

constexpr const char* kSchemesContext = "UserSchemesView";
constexpr const char* kSchemesNotifications = "/usermanagement/v1/notifications";

}  // namespace

const std::array<const char*, UserSchemesView::kColours>& UserSchemesView::colourKeys()
{
    // The position of a key matters: the constructor puts the editor of key i into colours[i], and
    // the last key is handed to the service apart from the others. The array size is fixed by
    // kColours, so a new key needs that constant raised as well.
    static const std::array<const char*, kColours> keys{"connection",
                                                        "motion",
                                                        "alarm",
                                                        "quirogeneral",
                                                        "pavro",
                                                        "sarnel",
                                                        "facefound",
                                                        "facematch",
                                                        "plaviklicenseplatefound",
                                                        "plavikmatch",
                                                        "licenseplatenotread",
                                                        "licenseplatenotfound",
                                                        "aid",
                                                        "pos",
                                                        "system",
                                                        "plugins",
                                                        "bookmarks",
                                                        "temperature",
                                                        "preset",
                                                        "dorsk",
                                                        "edge",
                                                        "storage",
                                                        "videotag",
                                                        "database",
                                                        "citilog",
                                                        "licenseplatespeed"};
    return keys;
}

UserSchemesView::UserSchemesView(QWidget*)
{
    // The settings are read whenever this function is called, not copied while the page is being
    // built.
    connectionSource = [] { return currentConnectionSettings(); };
    umEnsureResources();
    ui->setupUi(this);
    addClearSearchAction(ui->Search);
    // Schemes may share colours and export folders, so the check of these editors passes every
    // value. Only the name is compared with the other schemes.
    const auto acceptAll = [](const std::string&) { return true; };
    exportFolder = ValidatorFileSelector(ui->pbChoosePath, ui->leExportPath, nullptr, nullptr, true, acceptAll, 1);
    ui->leExportPath->setPlaceholderText(defaultExportFolder());
    // The check asks the service's model each time it runs, so it sees the rows of that moment.
    // The last argument turns case sensitivity off: "Day" is refused while another scheme is
    // called "day".
    nameField = ValidatorLineEdit(
        ui->leName, ui->nameError, ui->nameOkay, true,
        [this](const std::string& text) { return service->model().isUnique(text, "name", false); }, 1);
    nameField.setNameRule(QCoreApplication::translate("UserSchemesView", "Scheme name"));
    // Each editor edits the key its button's "field" names; the form holds each key once.
    const QList<QCustomColorButton*> buttons = findChildren<QCustomColorButton*>();
    // Pairs keys and buttons by the "field" property instead of by widget name or position in the
    // form. The first button that carries the key wins.
    for (size_t i = 0; i < kColours; ++i) {
        QCustomColorButton* button = nullptr;
        for (QCustomColorButton* candidate : buttons) {
            if (candidate->property("field").toString() == QLatin1String(colourKeys()[i])) {
                button = candidate;
                break;
            }
        }
        colours[i] = ValidatorCustomColorButton(button, nullptr, nullptr, true, acceptAll, 1);
    }
    // The service keeps these pointers without owning them. They point at members of the page, so
    // the validators are assigned first and keep their addresses afterwards.
    std::vector<ValidatorWidget*> fields{&nameField};
    // Stops one short of the end: i runs from 0 to 24, and the editor at 25 follows the export
    // folder. The list then holds 28 editors: the name, 25 colours, the folder and the last
    // colour.
    for (size_t i = 0; i + 1 < kColours; ++i) {
        fields.push_back(&colours[i]);
    }
    fields.push_back(&exportFolder);
    fields.push_back(&colours[kColours - 1]);
    service->init({ui->lvUserSchemes, ui->btAddUserScheme, ui->btDeleteUserScheme, ui->btCopyUserScheme, ui->Search},
                  {fields});
    strip = std::make_unique<UmStatusStrip>(ui->connectionStatus, ui->logEntry, this, kSchemesContext);
}

UserSchemesView::~UserSchemesView()
{
    // The client's reports must find the page whole: it stops before anything else goes.
    client_.disconnect();
}

QString UserSchemesView::defaultExportFolder()
{
    return QString::fromStdString(kova::GetSpecialFolder(kova::SpecialFolderDocuments));
}

// A key press arrives here when the focused child has left it unhandled.
void UserSchemesView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete) {
        service->deleteSelected();
    }
    // Every key stays on the page.
    event->accept();
}

void UserSchemesView::showEvent(QShowEvent* event)
{
    // Subscribing comes before connecting, so the service is already registered when the first
    // reports of the new connection arrive.
    setEnabled(false);
    service->subscribe();
    strip->connecting(CurrentLogin::instance().get().host);
    client_.connect(kSchemesNotifications);
    QWidget::showEvent(event);
}
