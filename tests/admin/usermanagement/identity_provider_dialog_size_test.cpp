// The identity provider dialog's size with the program's style sheet: as high as the chosen provider's
// settings need, with no empty band under the choice when the system's own accounts need none, and every
// field of the chosen provider shown whole.
#include "client/admin/usermanagement/identity_provider_dialog.h"
#include "tests/admin/admin_test_app.h"
#include "tests/admin/usermanagement/um_test_support.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFrame>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace um = vms_common::user_management_client;

class ProviderDialogSize : public ::testing::Test {
protected:
    void SetUp() override
    {
        adminTestApp();
        qApp->setStyleSheet(adminStyleSheet());
    }
    void TearDown() override { qApp->setStyleSheet(QString()); }
};

// The top of the dialog's line above its buttons, less the bottom of the choice's frame: what lies between.
int providerDialogBand(QDialog& dialog)
{
    const QWidget* choice = dialog.findChild<QFrame*>(QStringLiteral("frame_10"));
    const QWidget* line = dialog.findChild<QFrame*>(QStringLiteral("line"));
    return line->mapTo(&dialog, QPoint(0, 0)).y() - choice->mapTo(&dialog, QPoint(0, choice->height())).y();
}

void providerDialogSettle()
{
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::processEvents();
    }
}

TEST_F(ProviderDialogSize, TheDialogFitsTheChosenProvidersSettings)
{
    ASSERT_FALSE(qApp->styleSheet().isEmpty());
    um::IdentityProvider record;
    IdentityProviderDialog dialog(record, {"vexor", "keycloak", "oidc"});
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    providerDialogSettle();
    adminScreenshot(dialog, QStringLiteral("identity_provider_vexor"));
    // The system's own accounts have no settings: nothing but the page's margins under the choice.
    EXPECT_LE(providerDialogBand(dialog), 40) << "the dialog is " << dialog.height() << " high";
    for (const char* choice : {"providerTypeKeycloak", "providerTypeOidc", "providerTypeNone"}) {
        SCOPED_TRACE(choice);
        dialog.findChild<QRadioButton*>(QString::fromLatin1(choice))->click();
        providerDialogSettle();
        adminScreenshot(dialog, QStringLiteral("identity_provider_") + QString::fromLatin1(choice));
        for (const QLineEdit* field : dialog.findChildren<QLineEdit*>()) {
            if (field->isVisible()) {
                const QRect inDialog(field->mapTo(&dialog, QPoint(0, 0)), field->size());
                EXPECT_TRUE(dialog.rect().contains(inDialog)) << field->objectName().toStdString();
                EXPECT_GE(field->height(), field->minimumSizeHint().height()) << field->objectName().toStdString();
            }
        }
    }
    adminScreenshot(dialog, QStringLiteral("identity_provider_vexor_again"));
    EXPECT_LE(providerDialogBand(dialog), 40);
}

}  // namespace
