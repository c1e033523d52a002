// The one table of keyboard events that the keyboard thread hands on: each row is a handler of every
// keyboard (TKeyboardBase) and a slot of the keyboard thread of the same name and type, copied from the
// slot into the keyboard when the handlers are installed. The keyboard's own handlers outside the table
// (the four directional speeds, onLog, onDebugLog, onConnectionChanged) are declared by TKeyboardBase.
#pragma once

#include "common/devices/dome/dome_base.h"

#include <cstdint>
#include <functional>

// X(name, function type)
#define VEXOR_KEYBOARD_EVENTS(X)                                                                                       \
    X(onZoom, void(vms_common::dome::TZoom))                                                                           \
    X(onFocus, void(vms_common::dome::TFocus))                                                                         \
    X(onIris, void(vms_common::dome::TIris))                                                                           \
    X(onSelectCamera, void(int32_t))                                                                                   \
    X(onSelectPanel, void(int32_t))                                                                                    \
    X(onSelectLayout, void(int32_t))                                                                                   \
    X(onSelectMonitor, void(int32_t))                                                                                  \
    X(onSelectPreset, void(int32_t))                                                                                   \
    X(onProgramPreset, void(int32_t))                                                                                  \
    X(onStartTour, void(int32_t))                                                                                      \
    X(onStopTour, void(int32_t))                                                                                       \
    X(onSelectTrace, void(int32_t))                                                                                    \
    X(onStop, void())                                                                                                  \
    X(onSequenceBegin, void(int32_t))                                                                                  \
    X(onSequenceItem, void(int32_t, int32_t, int32_t))                                                                 \
    X(onSequenceEnd, void())                                                                                           \
    X(onSequenceCancel, void())                                                                                        \
    X(onFlip, void())                                                                                                  \
    X(onKeyFC, void())                                                                                                 \
    X(onAuxiliary1, void(int32_t))                                                                                     \
    X(onAuxiliary2, void(int32_t))                                                                                     \
    X(onAuxiliary3, void(int32_t))                                                                                     \
    X(onAuxiliary4, void(int32_t))                                                                                     \
    X(onAuxiliary5, void(int32_t))                                                                                     \
    X(onStartHomeReturn, void())                                                                                       \
    X(onStopHomeReturn, void())                                                                                        \
    X(onSetHomePreset, void(int32_t, int32_t))                                                                         \
    X(onAuxiliaryPair, void(int32_t, int32_t))                                                                         \
    X(onPanTiltZoom, void(int32_t, int32_t, vms_common::dome::TZoom))                                                  \
    X(onPanTiltZoomSpeed, void(int32_t, int32_t, int32_t))                                                             \
    X(onShuttle, void(int32_t))                                                                                        \
    X(onJog, void(int32_t))                                                                                            \
    X(onWiper, void(bool))                                                                                             \
    X(onGotoHome, void())                                                                                              \
    X(onFunctionKey, void(int32_t))                                                                                    \
    X(onKeyDone, void())                                                                                               \
    X(onPlayForward, void(int32_t))                                                                                    \
    X(onPlayBackward, void(int32_t))                                                                                   \
    X(onPlay, void())                                                                                                  \
    X(onStopPlayback, void())                                                                                          \
    X(onSnapshot, void())

// Turns one row of the table into a public or other member, as the place of expansion decides: the
// row onJog becomes std::function<void(int32_t)> onJog. The commas in a type such as void(int32_t,
// int32_t) stand inside parentheses, so the preprocessor still passes the type as one argument; a
// type with a bare comma, as in a template argument list, would be split. The semicolon is part of
// the macro because the table puts nothing between its rows, and so the table is expanded without
// one after it. Each member starts empty until a handler is assigned.
#define VEXOR_KEYBOARD_DECLARE_HANDLER(name, type) std::function<type> name;
