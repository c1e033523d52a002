/*
 * Connects the maps tests to the fixtures, the process-wide controller registry and an outside
 * Python. A test usually reads a fixture into a LayoutConfigSet, passes it to loadControllers,
 * works through mapImages() and mapItems(), and ends with clearControllers, because the registry
 * keeps its records between tests. The remaining helpers turn records and ini sections into plain
 * strings and maps that can be compared directly.
 */
#include "tests/maps/maps_test_support.h"

#include "client/config/controllers/config_ctrl_registry.h"
#include "client/config/controllers/layout_config_ctrls.h"
#include "client/config/controllers/map_image_config_ctrl.h"
#include "client/config/controllers/map_item_config_ctrl.h"
#include "client/maps/ini/layout_config_set.h"
#include "common/base/ini/ini_file.h"
#include "tests/common/test_support.h"
#include "tests/widgets/widgets_test_support.h"

#include <QApplication>
#include <QProcess>
#include <QStringList>

namespace maps_test {

QApplication& app()
{
    return widgets_test::app();
}

std::string fixture(const std::string& name)
{
    return vexor::test::readFile(vexor::test::dataDir() + "/maps/" + name);
}

std::string recordText(const vms_common::config::BaseConfig& record)
{
    std::string text;
    for (const vms_common::config::Member* member : record.members()) {
        // The separator goes before each member but the first, giving for example "Uid=a|Name=b"
        // with no trailing bar.
        if (!text.empty()) {
            text += "|";
        }
        text += member->name() + "=" + member->toString();
    }
    return text;
}

std::vector<std::string> recordTexts(const std::vector<std::shared_ptr<vms_common::config::BaseConfig>>& records)
{
    std::vector<std::string> texts;
    for (const auto& record : records) {
        texts.push_back(recordText(*record));
    }
    return texts;
}

void loadControllers(vms_common::config::LayoutConfigSet& set)
{
    app();
    ConfigCtrlRegistry& registry = ConfigCtrlRegistry::instance();
    // Casting to a reference makes a controller of an unexpected class throw std::bad_cast here
    // instead of yielding a null pointer.
    dynamic_cast<QLayoutConfigCtrl&>(*registry.controller(1)).setLayouts(set);
    dynamic_cast<QPanelConfigCtrl&>(*registry.controller(2)).setPanels(set);
    mapImages().setMapImages(set);
    mapItems().setMapItems(set);
}

void clearControllers()
{
    app();
    // The reverse of the loading order: items go before their maps, and panels before their
    // layouts.
    for (int kind : {11, 10, 2, 1}) {
        ConfigCtrlRegistry::instance().clear(kind);
    }
}

QMapImageConfigCtrl& mapImages()
{
    return dynamic_cast<QMapImageConfigCtrl&>(*ConfigCtrlRegistry::instance().controller(10));
}

QMapItemConfigCtrl& mapItems()
{
    return dynamic_cast<QMapItemConfigCtrl&>(*ConfigCtrlRegistry::instance().controller(11));
}

std::map<std::string, std::string> sectionValues(const kova::TIniFile& ini, const std::string& section)
{
    std::map<std::string, std::string> values;
    for (const std::string& key : ini.getKeys(section)) {
        std::string lower = key;
        for (char& c : lower) {
            // Lowers ASCII letters only, independent of the locale; other bytes stay as they are.
            // Keys that differ only in case fall together, and the later one's value wins.
            if (c >= 'A' && c <= 'Z') {
                c = static_cast<char>(c - 'A' + 'a');
            }
        }
        values[lower] = ini.readString(section, key, std::string());
    }
    return values;
}

std::vector<std::string> pythonNameUids(const std::vector<std::string>& names)
{
    QStringList arguments{QStringLiteral("-c"),
                          QStringLiteral("import sys, uuid, base64\n"
                                         "for name in sys.argv[1:]:\n"
                                         "    print(base64.b64encode(uuid.uuid5(uuid.UUID(int=0), name).bytes)"
                                         ".decode())\n")};
    for (const std::string& name : names) {
        // Names travel as separate arguments, so quotes or spaces in them need no escaping in the
        // script.
        arguments << QString::fromStdString(name);
    }
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), arguments);
    // Sized up front, so the result has one entry per name on failure too, and callers can index
    // it by name.
    std::vector<std::string> uids(names.size());
    // Waits up to 60000 ms, one minute. The wait also returns false when Python could not be
    // started.
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        return uids;
    }
    const QStringList lines = QString::fromUtf8(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    // Each uid is 16 bytes, hence 24 base64 characters and never an empty line, so skipping empty
    // parts cannot shift a uid to another name.
    for (size_t i = 0; i < uids.size() && static_cast<int>(i) < lines.size(); ++i) {
        uids[i] = lines[static_cast<int>(i)].trimmed().toStdString();
    }
    return uids;
}

}  // namespace maps_test
