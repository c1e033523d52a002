// BlinkItemExecuteCtrl: makes map items blink. Macros write a map item's "BlinkDuration" (seconds; -1 without
// end) into the map item controller (kind 11); this controller, connected to that controller's model,
// records a blink for the item whenever that cell changes, and each tick alternates the item's
// "CurrentColor" between the item's "IdleColor" and the colour it had when the blink was recorded, until the
// duration has passed. The scene items repaint from "CurrentColor", so every panel showing the item blinks.
//
//   BlinkItemExecuteCtrl blink;          // the clock: the UTC time of the start of a blink
//   blink.connectConfigCtrl(11);
//   mainTimer -> every 200 ms: blink.tick(kova::TDateTime::now());
//
// A finite blink ends on whichever colour its last toggle wrote; ending it restores "IdleColor". Nothing
// changes while the client is in setup mode (the time runs on). UI thread only.
#pragma once

#include "client/views/config/data_changed_notifier.h"
#include "common/system/datetime/date_time.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

// One blinking map item.
struct BlinkItem {
    QString uid;
    // The item's "IdleColor" and "CurrentColor" when the blink was recorded.
    QString idleColor;
    QString blinkColor;
    // UTC, "yyyy-mm-dd hh:nn:ss.zzz".
    QString startTime;
    // Seconds; -1 without end.
    int duration = 0;
    // The colour the next toggle writes: false the idle colour, true the blink colour.
    bool phase = false;
};

class BlinkItemExecuteCtrl : public BaseDataChangedNotifier {
    Q_OBJECT

public:
    using UtcClock = std::function<kova::TDateTime()>;
    static constexpr int kMapItemConfigType = 11;

    // utcClock: the current UTC time (kova::TDateTime::nowUtc when empty).
    explicit BlinkItemExecuteCtrl(UtcClock utcClock = UtcClock());
    ~BlinkItemExecuteCtrl() override;

    // now: the current local time. Toggles every record, and finishes those whose duration has passed.
    void tick(const kova::TDateTime& now);

    const std::vector<std::unique_ptr<BlinkItem>>& items() const { return items_; }

protected:
    // A change of "BlinkDuration" records (or restarts) the item's blink; other cells are ignored.
    void onSettingChanged(const QModelIndex& index, const QString& typeName) override;

private:
    void toggle(BlinkItem& item);
    void finish(const BlinkItem& item);
    void write(const QString& uid, const char* member, const QString& value);

    UtcClock utcClock_;
    std::vector<std::unique_ptr<BlinkItem>> items_;
};
