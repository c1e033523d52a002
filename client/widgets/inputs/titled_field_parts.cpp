#include "client/widgets/inputs/titled_field_parts.h"

#include <QLabel>
#include <QPalette>
#include <QPointer>

namespace widgets::details {

void setUpTitledPalette(const QWidget* input, QLabel* title, QLabel* required, QLabel* error)
{
    QPalette palette = input->palette();
    palette.setBrush(QPalette::All, QPalette::BrightText, QBrush(Qt::red, Qt::SolidPattern));
    title->setPalette(palette);
    required->setPalette(palette);
    error->setPalette(palette);
}

void showTitledValidity(QLabel* title, QLabel* required, QLabel* error, bool invalid)
{
    const QPalette::ColorRole role = invalid ? QPalette::BrightText : QPalette::Text;
    error->setForegroundRole(role);
    title->setForegroundRole(role);
    required->setForegroundRole(QPalette::Text);
}

void renameTitledPartsWithField(QWidget* field, QWidget* input, QLabel* error)
{
    QPointer<QWidget> inputGuard(input);
    QPointer<QLabel> errorGuard(error);
    QObject::connect(field, &QObject::objectNameChanged, field, [inputGuard, errorGuard](const QString& name) {
        if (inputGuard) {
            inputGuard->setObjectName(name + inputGuard->objectName());
        }
        if (errorGuard) {
            errorGuard->setObjectName(name + errorGuard->objectName());
        }
    });
}

}  // namespace widgets::details
