#include "common/http/rest_collection/rest_collection_json_pair.h"

#include <nlohmann/json.hpp>

namespace vms_common::rest_collection {

template <typename T>
nlohmann::json jsonPair(const std::string& key, const T& value)
{
    nlohmann::json object = nlohmann::json::object();
    object[key] = value;
    return object;
}

template nlohmann::json jsonPair<std::string>(const std::string& key, const std::string& value);
template nlohmann::json jsonPair<bool>(const std::string& key, const bool& value);
template nlohmann::json jsonPair<double>(const std::string& key, const double& value);
template nlohmann::json jsonPair<int>(const std::string& key, const int& value);

}  // namespace vms_common::rest_collection
