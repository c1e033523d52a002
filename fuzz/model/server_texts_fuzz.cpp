// Texts a recording server sends into the server-side records: the intercom and I/O module ini texts,
// the server settings value text and the calendar ini text. Nothing may crash, a station count never
// gives more stations than the cap, every calendar day ends with no or 96 slots, and a value text that
// was taken reads back to the same parameters.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/base/ini/ini_file.h"
#include "common/model/calendar/profile_calendar.h"
#include "common/model/intercom/intercom_settings.h"
#include "common/model/iodevices/adam_io_settings.h"
#include "common/model/server/kova_settings.h"

using namespace vms_common::kova_core;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    // An enciphered text would make the ini load the key file; the plain text is what the parsers see.
    if (text.rfind("RYXENC_", 0) == 0) {
        return 0;
    }
    kova::TIniFile ini(nullptr, false);
    ini.setText(text);

    IntercomSettings intercom;
    intercom.loadFromIni(&ini);
    if (intercom.stationCount() > IntercomSettings::kMaxStations) {
        std::abort();
    }

    AdamIOSettings module;
    module.loadFromIni(&ini);
    (void)module.getServerId();
    (void)module.inputCount();

    TKovaSettings settings;
    settings.fromValueText(text);
    const std::string valueText = settings.toValueText();
    if (!valueText.empty()) {
        TKovaSettings again;
        again.fromValueText(valueText);
        if (again.toValueText() != valueText) {
            std::abort();
        }
    }

    TCalendar calendar;
    calendar.setCalendarIniText(text);
    for (int day = 0; day < 7; ++day) {
        const size_t slots = calendar.day(day).slotIds.size();
        if (slots != 0 && slots != TCalendarDay::kSlotCount) {
            std::abort();
        }
    }
    return 0;
}
