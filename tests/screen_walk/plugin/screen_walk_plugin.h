// The screen walk's Qt generic plug-in (see screen_walk_plugin.cpp for what it answers). Its class is declared
// here, apart from the code, so that moc's output for it compiles on its own.
#pragma once

#include <QGenericPlugin>

class VexorScreenWalkPlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "screen_walk_plugin.json")

public:
    // The walk's agent for the key "vexorscreenwalk" when VEXOR_SCREEN_WALK_SOCKET names its socket, else null.
    QObject* create(const QString& key, const QString& parameters) override;
};
