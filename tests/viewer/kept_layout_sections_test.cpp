#include "client/viewer/controllers/kept_layout_sections.h"

#include "common/base/ini/ini_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Two sections as the layouts text brings them: values with blanks, an equals sign, an empty value and a
// key in mixed case, which must all come back as they were.
constexpr const char* kTwoSections = "[Entrance]\r\n"
                                     "Caption=Front door  (north)\r\n"
                                     "Filter=a=b\r\n"
                                     "Note=\r\n"
                                     "PanelCount=4\r\n"
                                     "\r\n"
                                     "[Garage]\r\n"
                                     "Tag=Level -1\r\n"
                                     "\r\n";

std::string sectionText(const kova::TIniFile& ini, const std::string& name)
{
    std::string text;
    ini.appendSectionText(name, text);
    return text;
}

TEST(KeptLayoutSections, ASectionKeptIsWrittenBackKeyForKeyAfterTheIniLostIt)
{
    kova::TIniFile ini(nullptr, false);
    ini.setText(kTwoSections);
    const std::string entrance = sectionText(ini, "Entrance");
    const std::string garage = sectionText(ini, "Garage");
    ASSERT_NE(entrance.find("Filter=a=b"), std::string::npos);

    KeptLayoutSections kept;
    kept.keep(ini, "Garage");
    kept.keep(ini, "Entrance");
    EXPECT_EQ(kept.names(), (std::vector<std::string>{"Garage", "Entrance"}));

    // What is kept is a copy: the ini may lose or change the section meanwhile.
    ini.eraseSection("Entrance");
    ini.writeString("Garage", "Tag", "changed");
    ini.eraseSection("Garage");
    ASSERT_FALSE(ini.sectionExists("Entrance"));

    kept.writeBack(ini, [](const std::string&) { return false; });
    EXPECT_EQ(sectionText(ini, "Entrance"), entrance);
    EXPECT_EQ(sectionText(ini, "Garage"), garage);
}

TEST(KeptLayoutSections, ANameALayoutTookSinceIsLeftToThatLayout)
{
    kova::TIniFile ini(nullptr, false);
    ini.setText(kTwoSections);
    KeptLayoutSections kept;
    kept.keep(ini, "Entrance");
    kept.keep(ini, "Garage");

    kova::TIniFile written(nullptr, false);
    written.writeString("Garage", "Name", "the layout's own");
    std::vector<std::string> asked;
    kept.writeBack(written, [&asked](const std::string& name) {
        asked.push_back(name);
        return name == "Garage";
    });

    EXPECT_EQ(asked, (std::vector<std::string>{"Entrance", "Garage"}));
    EXPECT_EQ(sectionText(written, "Entrance"), sectionText(ini, "Entrance"));
    EXPECT_EQ(written.getKeys("Garage"), std::vector<std::string>{"Name"});
    EXPECT_EQ(written.readString("Garage", "Name", ""), "the layout's own");
}

TEST(KeptLayoutSections, ClearedItWritesNothingBack)
{
    kova::TIniFile ini(nullptr, false);
    ini.setText(kTwoSections);
    KeptLayoutSections kept;
    kept.keep(ini, "Entrance");
    kept.clear();
    EXPECT_TRUE(kept.names().empty());

    kova::TIniFile written(nullptr, false);
    kept.writeBack(written, [](const std::string&) { return false; });
    EXPECT_TRUE(written.getSections().empty());
}

}  // namespace
