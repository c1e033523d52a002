#include "client/setup/profiles/profile_list_commands.h"

#include "client/setup/profiles/profiles_admin_form.h"
#include "client/viewer/controllers/layout_editor_forms.h"
#include "client/viewer/controllers/name_entry_dialog.h"
#include "client/views/rest/rest_operator_name.h"
#include "client/views/setup/profile_models.h"
#include "client/widgets/dialogs/custom_message_box.h"
#include "client/widgets/dialogs/delete_question.h"
#include "client/widgets/fields/field_rules.h"
#include "common/base/strings/delimited_fields.h"
#include "common/base/text/text_conversions.h"
#include "common/base/threads/thread_locks.h"
#include "common/model/analytics/profiles/profile.h"
#include "common/model/analytics/profiles/profile_list.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_lists.h"
#include "common/system/logger/logger.h"
#include "common/translator/translator.h"

#include <QCoreApplication>
#include <QString>
#include <QWidget>

#include <utility>

using vms_common::kova_core::TProfile;
using vms_common::network::NVKind;
using vms_common::network::TNVPacket;

namespace {

QString profileListText(const char* text)
{
    return QCoreApplication::translate("QObject", text);
}

std::string profileListTextUtf8(const char* text)
{
    return profileListText(text).toUtf8().toStdString();
}

// "Max profiles reached" as translated, with the limit put in by QString::arg. A translation holding a
// printf-style directive, or any placeholder but %1, is not trusted: the source text is used instead.
QString profileListLimitText()
{
    const char* source = "Max profiles reached";
    QString text = profileListText(source);
    const QString stripped = QString(text).remove(QStringLiteral("%1"));
    if (stripped.contains(QLatin1Char('%'))) {
        text = QString::fromLatin1(source);
    }
    if (text.contains(QStringLiteral("%1"))) {
        text = text.arg(ProfileListCommands::kMaxProfiles);
    }
    return text;
}

}  // namespace

bool isDefaultProfileName(const std::string& name)
{
    static const char* const reserved = "Default Profile";
    return kova::sameText(name, reserved) || kova::sameText(name, ryx::Translator().translate("Settings", reserved));
}

ProfileListCommands::ProfileListCommands(ProfilesAdminModel& profiles, TfoProfilesAdmin& form,
                                         vms_common::kova_core_client::TKovaServer* const& server,
                                         std::function<void(TNVPacket&)> send, std::function<void()> rowsChanged)
    : profiles_(profiles), form_(form), server_(server), send_(std::move(send)), rowsChanged_(std::move(rowsChanged))
{
    makeNameDialog = [] { return std::make_unique<TfoAddItemDialog>(); };
}

bool ProfileListCommands::validateProfileName(const std::string& name, std::string& message) const
{
    message.clear();
    const auto taken = [this](const QString& wanted) {
        if (server_ == nullptr || !server_->Lists().profiles) {
            return false;
        }
        const std::string text = wanted.toStdString();
        kova::TReadLocker reader(*server_->Lists().profiles->lock);
        for (const TProfile* profile : *server_->Lists().profiles) {
            if (profile != nullptr && kova::sameText(profile->name(), text)) {
                return true;
            }
        }
        return false;
    };
    const QString what = QString::fromUtf8(profileListTextUtf8("Profile name").c_str());
    const QString text = QString::fromStdString(name);
    QString reason = fieldNameRule(what)(text);
    if (reason.isEmpty() && isDefaultProfileName(text.trimmed().toStdString())) {
        reason = QString::fromUtf8(profileListTextUtf8("Profile name is reserved").c_str());
    }
    if (reason.isEmpty() && taken(text.trimmed())) {
        reason = fieldTakenReason(what, text.trimmed());
    }
    message = reason.toStdString();
    return reason.isEmpty();
}

bool ProfileListCommands::runNameDialog(const std::string& caption, const std::string& name, std::string& entered)
{
    std::unique_ptr<TfoAddItem> dialog = makeNameDialog ? makeNameDialog() : nullptr;
    if (!dialog) {
        vms_common::logger::Logger::instance().error("Profiles: no name dialog; nothing changed");
        return false;
    }
    if (QWidget* widget = dialog->widget()) {
        widget->setObjectName(QStringLiteral("addProfileView"));
    }
    dialog->onCheckName = [this](const std::string& typed, std::string& message) {
        return validateProfileName(typed, message);
    };
    dialog->setLabel(profileListTextUtf8(caption.c_str()));
    dialog->setName(name);
    if (!dialog->execute()) {
        return false;
    }
    entered = dialog->name();
    // The dialog closes only on an accepted name; checked once more, since the list may have changed
    // while it was open.
    std::string message;
    if (!validateProfileName(entered, message)) {
        vms_common::logger::Logger::instance().warningf("Profiles: the name is not taken: %s", message.c_str());
        return false;
    }
    return true;
}

void ProfileListCommands::addProfile()
{
    if (server_ != nullptr && profiles_.profiles.size() > static_cast<size_t>(kMaxProfiles - 1)) {
        const QString text = profileListLimitText();
        QCustomMessageBox box(QMessageBox::Critical, text, text, QMessageBox::Ok, nullptr);
        box.exec();
        return;
    }
    std::string name;
    if (!runNameDialog("Add profile", std::string(), name)) {
        return;
    }
    profiles_.profiles.push_back({name, profiles_.nextId()});
    profiles_.names.lines.push_back(name);
    profiles_.selectByName(name);
    profiles_.notifyViews();
    if (rowsChanged_) {
        rowsChanged_();
    }
    audit("%s;CreatedProfile;Operator;Setup;Name=%s;", name);
    sendName(kAddProfile, nullptr, name);
}

void ProfileListCommands::renameProfile()
{
    const int row = form_.currentProfileRow();
    if (row < 0 || row >= static_cast<int>(profiles_.profiles.size())) {
        return;
    }
    ProfileEntry& entry = profiles_.profiles[static_cast<size_t>(row)];
    if (entry.name.empty()) {
        return;
    }
    if (isDefaultProfileName(entry.name)) {
        QCustomMessageBox box(QMessageBox::Warning, QString(), profileListText("The default profile cannot be changed"),
                              QMessageBox::Ok, nullptr, Qt::FramelessWindowHint);
        box.exec();
        return;
    }
    std::string name;
    if (!runNameDialog("Edit profile", entry.name, name)) {
        return;
    }
    // The dialog ran the event loop: the entries may have been reloaded meanwhile.
    if (row >= static_cast<int>(profiles_.profiles.size())) {
        return;
    }
    ProfileEntry& renamed = profiles_.profiles[static_cast<size_t>(row)];
    renamed.name = name;
    profiles_.names.lines[static_cast<size_t>(row)] = name;
    profiles_.current = row;
    profiles_.notifyViews();
    if (rowsChanged_) {
        rowsChanged_();
    }
    audit("%s;ChangedProfile;Operator;Setup;newName=%s;", name);
    sendName(kRenameProfile, &renamed.id, name);
}

void ProfileListCommands::copyProfile()
{
    const int row = form_.currentProfileRow();
    // Without a row there is nothing to copy (the owner keeps Copy disabled then).
    if (row < 0 || row >= static_cast<int>(profiles_.profiles.size())) {
        return;
    }
    sendId(kCopyProfile, profiles_.profiles[static_cast<size_t>(row)].id);
    // The server appends the copy: the row after the last one is selected when its list arrives.
    profiles_.current = static_cast<int32_t>(profiles_.profiles.size());
}

void ProfileListCommands::deleteProfile()
{
    const int row = form_.currentProfileRow();
    ProfileEntry entry{std::string(), -1};
    if (row >= 0 && row < static_cast<int>(profiles_.profiles.size())) {
        entry = profiles_.profiles[static_cast<size_t>(row)];
    }
    int serverMacros = 0;
    int viewerMacros = 0;
    if (countLinkedMacros) {
        countLinkedMacros(entry.name, serverMacros, viewerMacros);
    }
    if (entry.id == -1) {
        return;
    }
    if (isDefaultProfileName(entry.name)) {
        QCustomMessageBox box(QMessageBox::Warning, QString(), profileListText("The default profile cannot be deleted"),
                              QMessageBox::Ok, nullptr, Qt::FramelessWindowHint);
        box.exec();
        return;
    }
    std::string question;
    if (serverMacros > 0 || viewerMacros > 0) {
        question = "This profile is linked to macro(s)! \n\n";
        if (serverMacros > 0) {
            question += std::to_string(serverMacros) + " server macro(s)\n";
        }
        if (viewerMacros > 0) {
            question += std::to_string(viewerMacros) + " viewer macro(s)\n";
        }
        question += "\nRemoving this profile will invalidate these macro(s).\nAre you sure you want to remove this "
                    "profile?";
    } else {
        question = "Are you sure you want to delete this profile?";
    }
    if (!askToDelete(profileListText(question.c_str()))) {
        return;
    }
    if (removeProfileFromMacros && (serverMacros > 0 || viewerMacros > 0)) {
        removeProfileFromMacros(entry.name, serverMacros, viewerMacros);
    }
    profiles_.remove(entry);
    profiles_.current = static_cast<int32_t>(profiles_.profiles.size()) - 1;
    profiles_.names.lines.clear();
    for (const ProfileEntry& kept : profiles_.profiles) {
        profiles_.names.lines.push_back(kept.name);
    }
    profiles_.notifyViews();
    if (rowsChanged_) {
        rowsChanged_();
    }
    audit("%s;DeletedProfile;Operator;Setup;Name=%s;", entry.name);
    sendId(kDeleteProfile, entry.id);
}

void ProfileListCommands::sendName(uint32_t command, const int32_t* profileId, const std::string& name)
{
    TNVPacket packet(command);
    if (profileId != nullptr) {
        packet.addField(kProfileIdField, profileId, 4, NVKind::Field);
    }
    // The name travels with its terminating zero byte.
    packet.addField(kProfileNameField, name.c_str(), static_cast<int32_t>(name.size() + 1), NVKind::Field);
    send_(packet);
}

void ProfileListCommands::sendId(uint32_t command, int32_t profileId)
{
    TNVPacket packet(command);
    packet.addField(kProfileNameField, &profileId, 4, NVKind::Field);
    send_(packet);
}

void ProfileListCommands::audit(const char* format, const std::string& name)
{
    vms_common::logger::Logger::instance().userf(format, kova::auditField(currentOperatorName()).c_str(),
                                                 kova::auditField(name).c_str());
}
