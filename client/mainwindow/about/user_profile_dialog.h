// The operator's own profile dialog, opened from the about page. It belongs to the users' administration
// screens, which install a factory once they exist; until then the about page's button only logs once
// that the dialog is not available.
//
//   setUserProfileDlgFactory([](const MenuRights& rights, std::function<void()> logout, QWidget* parent) {
//       return std::make_unique<UserProfileDlg>(rights, std::move(logout), parent);
//   });
//
// UI thread only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

class QWidget;

using MenuRights = std::map<std::string, bool>;

class IUserProfileDlg {
public:
    virtual ~IUserProfileDlg() = default;
    // Runs the dialog modally; its result.
    virtual int exec() = 0;
};

using UserProfileDlgFactory = std::function<std::unique_ptr<IUserProfileDlg>(
    const MenuRights& rights, std::function<void()> logout, QWidget* parent)>;

void setUserProfileDlgFactory(UserProfileDlgFactory factory);
// A new dialog, or null without a factory (logged once) or when the factory fails (logged).
std::unique_ptr<IUserProfileDlg> makeUserProfileDlg(const MenuRights& rights, std::function<void()> logout,
                                                    QWidget* parent);
