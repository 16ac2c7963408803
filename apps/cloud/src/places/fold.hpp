#pragma once
// Text folding for place search: compatibility decomposition (full-width forms
// become ASCII), combining marks dropped (accents, kana voicing marks) and case
// folded, so "Zürich", "ＺＵＲＩＣＨ" and "zurich" meet.
#include <string>
#include <string_view>

namespace ferrowin::cloud::places {

std::string fold(std::string_view text);

}  // namespace ferrowin::cloud::places
