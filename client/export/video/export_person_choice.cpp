#include "client/export/video/export_person_choice.h"

#include "common/base/text/text_conversions.h"
#include "common/base/threads/thread_locks.h"
#include "common/model/analytics/persons/person.h"
#include "common/model/analytics/persons/person_list.h"

#include <QComboBox>
#include <QString>

#include <string>

void fillExportPersonChoice(QComboBox& box, vms_common::kova_core::TPersonList* persons)
{
    box.clear();
    box.addItem(QStringLiteral("-"), QString());
    if (persons == nullptr) {
        return;
    }
    kova::TReadLocker reader(*persons->lock);
    for (int i = 0; i < persons->Count(); ++i) {
        const vms_common::kova_core::TPerson* person = (*persons)[i];
        if (person == nullptr) {
            continue;
        }
        const std::string reference = person->fieldByName("reference");
        const std::string text = kova::format("%s, %s %s", reference.c_str(), person->fieldByName("firstname").c_str(),
                                              person->fieldByName("lastname").c_str());
        box.addItem(QString::fromStdString(text), QString::fromStdString(reference));
    }
}
