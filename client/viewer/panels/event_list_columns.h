// The event list's columns, left to right. Each is one row of the panel's column table
// (viewer_panel_event_list.cpp: its stored width, the signal's line it shows and how, its filter text and
// field); a new column is a new enumerator and its row.
#pragma once

#include <array>
#include <string>

enum class EventListColumn : int { Time, Server, Device, EventType, Value };

constexpr int kEventListColumnCount = static_cast<int>(EventListColumn::Value) + 1;

// The columns in their order, for loops over them.
constexpr std::array<EventListColumn, kEventListColumnCount> kEventListColumnOrder{
    EventListColumn::Time, EventListColumn::Server, EventListColumn::Device, EventListColumn::EventType,
    EventListColumn::Value};

constexpr int eventListIndex(EventListColumn column)
{
    return static_cast<int>(column);
}

// One text per column, the filter texts among others (the time column has none and keeps "").
using EventListTexts = std::array<std::string, kEventListColumnCount>;
