#include "game/extras/MyScreenShot.h"
#include "game/extras/SimpleRectangle.h"
#include "game/register.h"
#include "host/scene/registry.h"

namespace lk {

// The room snapshot and its picture.
void register_extras_classes() {
  register_class<MyScreenShot>("MyScreenShot");
  register_class<SimpleRectangle>("SimpleRectangle");
}

}  // namespace lk
