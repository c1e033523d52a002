// The tag a layout takes from its name, against Python's own uuid5 of the name in the nil namespace.
#include "client/viewer/layouts/layout_tag.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <string>

namespace {

// base64 of uuid.uuid5(uuid.UUID(int=0), name).bytes, as Debian's Python computes it.
std::string pythonNameTag(const std::string& name)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import base64, sys, uuid\n"
                                 "name = sys.stdin.buffer.read().decode('utf-8')\n"
                                 "print(base64.b64encode(uuid.uuid5(uuid.UUID(int=0), name).bytes).decode())")});
    python.write(name.data(), static_cast<qint64>(name.size()));
    python.closeWriteChannel();
    if (!python.waitForFinished(30000) || python.exitCode() != 0) {
        return "python failed: " + python.readAllStandardError().toStdString();
    }
    return python.readAllStandardOutput().trimmed().toStdString();
}

TEST(LayoutTagTest, EqualsPythonsVersion5UuidOfTheName)
{
    for (const std::string name : {"Lobby", "Lobby2", "Video Tags", "Entrée Nord", ""}) {
        EXPECT_EQ(layoutNameTag(name), pythonNameTag(name)) << name;
    }
    EXPECT_NE(layoutNameTag("Lobby"), layoutNameTag("Lobby2"));
    EXPECT_EQ(layoutNameTag("Lobby").size(), 24u);
    EXPECT_EQ(layoutNameTag("Lobby"), layoutNameTag("Lobby"));
}

}  // namespace
