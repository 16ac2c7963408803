#pragma once

#include <glib-object.h>

#include <memory>

namespace ferrowin {

struct GObjectUnref {
  void operator()(gpointer object) const {
    if (object) g_object_unref(object);
  }
};

// Owns one reference to a GObject.
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// Shared ownership of one reference, for closures that must be copyable.
template <typename T>
std::shared_ptr<T> share_ref(T* object) {
  if (object) g_object_ref(object);
  return std::shared_ptr<T>(object, GObjectUnref{});
}

}  // namespace ferrowin
