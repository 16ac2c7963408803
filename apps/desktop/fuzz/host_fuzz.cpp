// Fuzz target for what the page and its requests control: the command channel's
// message parsing and the asset lookup. The first byte picks the target; the rest is
// the message text or the request path.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <string_view>

#include "lib/assets.hpp"
#include "lib/bridge.hpp"
#include "lib/json_text.hpp"

namespace {

using ferrowin::AssetTable;

[[noreturn]] void broken(const char* what) {
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

// What the page's invoke does to a refusal text.
std::string unescape(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == '\\' || text[i + 1] == '0')) {
      out += text[i + 1] == '0' ? '\0' : '\\';
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

void channel(std::string_view message) {
  std::string error;
  auto invocation = ferrowin::parse_invocation(message, &error);
  if (!invocation) {
    if (error.empty()) broken("a refused message has no error text");
    return;
  }
  // What the routers receive is JSON text again, bounded like the message was.
  auto args = nlohmann::json::parse(invocation->args_json, nullptr, false);
  if (args.is_discarded()) broken("arguments are not JSON text");
  (void)ferrowin::json_text(args);
  const std::string refusal = "Command " + invocation->name + " not found";
  if (unescape(ferrowin::channel_error_text(refusal)) != refusal) {
    broken("a refusal does not survive the channel");
  }
}

void assets(const AssetTable& table, std::string_view path) {
  static const std::set<std::string> kTypes = {"text/html", "text/javascript",
                                               "text/css",  "image/svg+xml",
                                               "image/png", "application/octet-stream"};
  const std::string uri = "ferrowin-app://localhost" + std::string(path);
  auto asset = table.lookup(uri);
  if (!asset) broken("a request got nothing, not even index.html");
  if (!table.find(asset->path)) broken("served a key outside the table");
  if (!kTypes.count(asset->content_type)) broken("unexpected content type");
  auto key = table.resolve(path);
  if (key && !table.find(*key)) broken("resolved a key outside the table");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const AssetTable table = ferrowin::embedded_asset_table();
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] % 2 == 0) {
    channel(rest);
  } else {
    assets(table, rest);
  }
  return 0;
}
