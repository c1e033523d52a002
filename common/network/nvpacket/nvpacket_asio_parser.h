// Stream framing on an asio executor: feed copies each chunk into a pooled buffer and parses it on the
// executor (at once when called on a thread running the executor's context, else queued there), so the
// handler always runs on that context's threads, in the order the chunks were fed.
//
//   auto parser = std::make_shared<AsioNVPacketParser>(worker.ioContext().get_executor(), handler);
//   parser->feed(bytes, count);   // from any thread
//
// The parser must be owned by a shared pointer: feed and reset throw std::bad_weak_ptr otherwise. A queued
// chunk keeps the parser alive until it is parsed. An exception from parsing or the handler leaves the
// executor's run loop.
#pragma once

#include "common/network/nvpacket/nvpacket_parser.h"
#include "common/network/nvpacket/nvpacket_parser_thread.h"

#include <boost/asio/any_io_executor.hpp>

#include <functional>
#include <memory>

namespace vms_common::network {

class AsioNVPacketParser : public TNVPacketParser, public std::enable_shared_from_this<AsioNVPacketParser> {
public:
    AsioNVPacketParser(boost::asio::any_io_executor executor, std::function<void(TNVPacket*)> handler);

    void feed(const void* bytes, uint32_t count) override;
    void reset() override;

private:
    boost::asio::any_io_executor executor_;
    NVChunkPool chunkPool_;
};

}  // namespace vms_common::network
