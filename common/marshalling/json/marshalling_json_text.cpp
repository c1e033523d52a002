#include "common/marshalling/json/marshalling_json.h"

#include "common/base/text/text_json_bounds.h"

namespace vms_common::marshalling::json {

namespace {

// The library's own builder of the parsed value, refusing a value nested deeper than the bound as it opens
// it: the text is read once (a check of the nesting before the parse read every byte of it a second time),
// and no more values than the bound are ever open, so "[[[[..." costs no more than the bound's worth.
class DepthBoundedBuilder : public nlohmann::detail::json_sax_dom_parser<nlohmann::json> {
public:
    DepthBoundedBuilder(nlohmann::json& result, std::size_t maxDepth)
        : json_sax_dom_parser(result, false), maxDepth_(maxDepth)
    {
    }

    bool start_object(std::size_t elements) { return open() && json_sax_dom_parser::start_object(elements); }
    bool end_object()
    {
        --depth_;
        return json_sax_dom_parser::end_object();
    }
    bool start_array(std::size_t elements) { return open() && json_sax_dom_parser::start_array(elements); }
    bool end_array()
    {
        --depth_;
        return json_sax_dom_parser::end_array();
    }

private:
    bool open() { return ++depth_ <= maxDepth_; }

    const std::size_t maxDepth_;
    std::size_t depth_ = 0;
};

}  // namespace

nlohmann::json parseText(const std::string& text)
{
    const vexor::text::JsonBounds& bounds = vexor::text::kDocumentJsonBounds;
    nlohmann::json result;
    DepthBoundedBuilder builder(result, bounds.maxDepth);
    if (text.size() > bounds.maxBytes || !nlohmann::json::sax_parse(text, &builder) || builder.is_errored()) {
        return nlohmann::json(nlohmann::json::value_t::discarded);
    }
    return result;
}

std::string dumpText(const nlohmann::json& value)
{
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string clipForLog(const std::string& text, size_t maxBytes)
{
    if (text.size() <= maxBytes) {
        return text;
    }
    return text.substr(0, maxBytes) + "...";
}

}  // namespace vms_common::marshalling::json
