// Calendar objects as iCalendar text: written from and read into the event rows.
#include "dav/objects.hpp"

namespace ferrowin::cloud::dav {

std::optional<std::string> object_text(const store::Database&, std::string_view, std::string_view) {
  return std::nullopt;
}

Status put_object(store::Database&, const events::CalendarInfo&, std::string_view, std::string_view,
                  const std::string&) {
  return ApiError{501, "not yet"};
}

}  // namespace ferrowin::cloud::dav
