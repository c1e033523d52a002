/*
 * Draws message boxes in two passes: the first builds each box's text from its prefix and the
 * frame's message under the mutex, the second draws without it. Parsed frame texts are kept in a
 * list ordered by last use, with a map from text to list entry, so a repeated text is not parsed
 * again.
 */
#include "common/media_engine/osm_renderer.h"

#include "common/base/text/text_conversions.h"
#include "common/model/osm/osm_drawing.h"
#include "common/model/osm/osm_model.h"

#include <pugixml.hpp>

namespace vms_common::kova_core_client {

namespace {

// The entries below the root "osm", as the box drawing reads them: an index that is no number matches no
// box, and of two entries for one index the first counts. A text that is not XML or has another root says
// nothing.
std::vector<std::pair<unsigned, std::string>> osmRendererParse(const std::string& frameText)
{
    std::vector<std::pair<unsigned, std::string>> messages;
    pugi::xml_document document;
    // With line-end conversion off, a carriage return inside a message stays as it came.
    if (!document.load_buffer(frameText.data(), frameText.size(), pugi::parse_default & ~pugi::parse_eol)) {
        return messages;
    }
    const pugi::xml_node root = document.child("osm");
    for (pugi::xml_node entry = root.child("osm"); entry; entry = entry.next_sibling("osm")) {
        const unsigned index = kova::strToUIntDef(entry.child_value("index"), static_cast<unsigned>(-1));
        bool known = false;
        for (const auto& message : messages) {
            known = known || message.first == index;
        }
        if (!known) {
            messages.emplace_back(index, entry.child_value("text"));
        }
    }
    return messages;
}

}  // namespace

void OsmRenderer::draw(graphics::RyxBitmap& picture, const OSMModel& config, const std::string& frameText,
                       const OsmTokenFunction& tokens)
{
    if (config.boxes.empty()) {
        return;
    }
    std::vector<std::string> texts(config.boxes.size());
    {
        // The messages are a reference into the shared list, where another draw could drop the
        // entry, so the texts are copied out before the lock is released.
        std::lock_guard<std::mutex> guard(mutex_);
        static const Messages noMessages;
        const Messages& messages = frameText.empty() ? noMessages : messagesOf(frameText);
        for (size_t position = 0; position < config.boxes.size(); ++position) {
            std::string& text = texts[position];
            // Prefix "Gate" and message "open" give "Gate open"; without a prefix the text is
            // "open", with no leading blank.
            text = config.boxes[position].textPrefix;
            for (const auto& message : messages) {
                if (message.first == position && !message.second.empty()) {
                    if (!text.empty()) {
                        text += ' ';
                    }
                    text += message.second;
                    break;
                }
            }
        }
    }
    for (size_t position = 0; position < config.boxes.size(); ++position) {
        if (texts[position].empty()) {
            continue;
        }
        // An empty token function must not be called, since std::function would throw; the text is
        // then drawn as built.
        drawOsmBox(picture, config.boxes[position], tokens ? tokens(texts[position]) : texts[position]);
    }
}

size_t OsmRenderer::parseCount() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return parses_;
}

// The returned reference holds only while the caller keeps mutex_ locked.
const OsmRenderer::Messages& OsmRenderer::messagesOf(const std::string& frameText)
{
    const auto found = index_.find(frameText);
    if (found != index_.end()) {
        // Splicing moves the entry to the front without copying it, and the iterators in index_
        // stay valid.
        kept_.splice(kept_.begin(), kept_, found->second);
        return found->second->second;
    }
    ++parses_;
    kept_.emplace_front(frameText, osmRendererParse(frameText));
    index_[frameText] = kept_.begin();
    if (kept_.size() > keptTexts) {
        // The map entry goes first because its key is read from the list entry removed next. The
        // new text is at the front, so it is not the one dropped.
        index_.erase(kept_.back().first);
        kept_.pop_back();
    }
    return kept_.front().second;
}

}  // namespace vms_common::kova_core_client
