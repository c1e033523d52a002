// The colours the video export dialog's checks give its values: normal, and wrong.
#pragma once

inline constexpr const char* kVideoExportNormalColour = "#CCCCCC";
inline constexpr const char* kVideoExportErrorColour = "#DE0813";
