#include "cli/JsonText.h"

#include "shell/Utf8.h"

namespace korvan::cli {

void PutPath(nlohmann::ordered_json& obj, const std::string& key, std::string_view name)
{
    if (IsValidUtf8(name)) {
        obj[key] = std::string(name);
        return;
    }
    obj[key] = ToValidUtf8(name);
    obj[key + "_bytes"] = Base64(name);
}

std::string JsonLine(const nlohmann::ordered_json& obj)
{
    return obj.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

} // namespace korvan::cli
