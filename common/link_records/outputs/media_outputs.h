// The outputs a panel hands the media engine with a stream request: where the rendered frames of its
// stream go (IBitmapOutput, naming its target window through an IBitmapOutputHandle) and where the
// status texts of the stream go (IStatusOutput). The engine owns every output it is given; a device
// viewer that feeds several panels tells their outputs apart by their handles.
//
//   class PanelHandle : public IBitmapOutputHandle {
//       bool equals(const IBitmapOutputHandle* other) const override {
//           auto* same = dynamic_cast<const PanelHandle*>(other);
//           return same && same->window == window;
//       }
//       uint64_t window;
//   };
//
// Outputs are called from engine threads; an implementation hands the work to its own thread.
#pragma once

#include <cstdint>
#include <memory>

namespace vms_common::graphics {
class RyxBitmap;
}

namespace vms_common::kova_core_types {

// Names the target of an output.
class IBitmapOutputHandle {
public:
    virtual ~IBitmapOutputHandle() = default;
    // True when the other handle names the same target. Callers compare only handles of the same dynamic
    // type.
    virtual bool equals(const IBitmapOutputHandle* other) const = 0;
};

// A picture buffer an output lends for one frame (IBitmapOutput::lendFrame): memory it puts on the screen as
// it is. Destroying it unpresented gives the memory back; any thread may.
class ILentFrame {
public:
    virtual ~ILentFrame() = default;
    // A view of the lent memory, of the size and format asked for; valid while this object lives.
    virtual graphics::RyxBitmap& bitmap() = 0;
};

class IBitmapOutput {
public:
    virtual ~IBitmapOutput() = default;
    // Presents one rendered frame (24-bit, rows top-down, the size of the output's video area). The
    // caller's frame is left as it was: an output that keeps the picture copies it.
    virtual void draw(const graphics::RyxBitmap& frame) = 0;
    // The same for a frame the caller is done with (it renders the next one into the same bitmap): an
    // output may take the frame's pixel memory instead of copying it. Afterwards frame is either as it
    // was or holds a buffer the output gave back, of unspecified size and content; it stays an owning
    // bitmap when it was one, and the caller sets its size before rendering into it again. A frame that
    // is shown again later (a still picture) goes through draw. By default this is draw.
    virtual void handOver(graphics::RyxBitmap& frame) { draw(frame); }
    // Memory for the next frame of width x height RGB32 pixels that the output shows without copying it, for
    // a frame that is not shown again later: the caller renders into its bitmap and passes it to
    // presentLent. Null (the default, and whenever the output has no free buffer) when the caller renders
    // into a bitmap of its own and hands that over.
    virtual std::unique_ptr<ILentFrame> lendFrame(int32_t width, int32_t height)
    {
        (void)width;
        (void)height;
        return nullptr;
    }
    // Shows a frame rendered into memory this output lent.
    virtual void presentLent(std::unique_ptr<ILentFrame> frame) { draw(frame->bitmap()); }
    // The handle of the output's target; owned by the output's target, never null.
    virtual const IBitmapOutputHandle* handle() const = 0;
};

class IStatusOutput {
public:
    virtual ~IStatusOutput() = default;
    // Shows a status text of the stream (length bytes from text, not zero-terminated).
    virtual void setStatusText(const char* text, int32_t length) = 0;
    // True when the other output shows the same target.
    virtual bool isSame(const IStatusOutput& other) const = 0;
};

// The same target: equal dynamic types and equal by the handle's own comparison. Null matches nothing.
bool sameOutputHandle(const IBitmapOutputHandle* first, const IBitmapOutputHandle* second);

}  // namespace vms_common::kova_core_types
