// Behaviours of the small sample game in games/sample (shown while the shipped game has no
// scene): a shape that changes colour when tapped and counts the taps in a text node.
#pragma once

namespace lk {
// Registers the sample's classes with the host registry. Idempotent.
void register_sample_classes();
}  // namespace lk
