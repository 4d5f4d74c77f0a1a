#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace quillmoth::desktop {

// The asset that answers a request path: the path without its leading "/" and percent-decoded
// ("index.html" for "/"), or "index.html" when no such asset exists, so that the page's own
// routes load the page.
[[nodiscard]] std::string resolve_asset_path(std::string_view request_path,
                                             const std::function<bool(std::string_view)>& exists);

// The media type sent with an asset, chosen by its extension.
[[nodiscard]] std::string_view content_type_for(std::string_view asset_path);

}  // namespace quillmoth::desktop
