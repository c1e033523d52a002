// The two kinds of video export: the native store with its player, and MP4 clips that the recording
// servers cut. The dialog's format box (cbFormat) holds one item for each, at the index of its value:
// "Native format" (0) and "Clip (.mp4)" (1).
#pragma once

enum class ExportFormat { Native = 0, Clip = 1 };

// The format of the format box's item at index; every index but the clip item's is the native format.
constexpr ExportFormat exportFormatAt(int index)
{
    return index == static_cast<int>(ExportFormat::Clip) ? ExportFormat::Clip : ExportFormat::Native;
}
